/*
 * Test helpers that build raster lines, T.4 code strings, hand-made APF files, and BMP and TIFF
 * files in memory, and decode an APF page back into lines. Lines keep the leftmost pixel in the
 * top bit, and the BMP and TIFF writers turn Line rows into each format's own bit and byte order.
 * decodeLines runs a TUnpackerEngine over a written APF file and collects its data lines, so tests
 * compare converter output with the Line values these helpers build.
 */
#include "FaxTestUtil.h"

#include <algorithm>
#include <random>

#include "faximage/T4Codes.h"
#include "faximage/UnpackerEngine.h"

namespace qvx::test {

// Uses width / 8 bytes, so any pixels past the last whole byte are dropped.
Line blankLine(int width) { return Line(size_t(width / 8), 0); }

void setPixels(Line& line, int from, int count) {
  // Pixel x is bit 7 - x % 8 of byte x / 8, matching pixel() below.
  for (int x = from; x < from + count; ++x) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
}

bool pixel(const Line& line, int x) { return (line[size_t(x / 8)] >> (7 - x % 8)) & 1; }

Line randomLine(uint32_t seed, int width, int density) {
  std::mt19937 rng(seed);
  Line line = blankLine(width);
  // The first black run starts somewhere in the first 40 pixels.
  int x = int(rng() % 40);
  while (x < width) {
    // Runs are usually 1 to 12 pixels, and longer, up to 300, when the inner draw is a multiple of
    // 4.
    const int run = 1 + int(rng() % (rng() % 4 == 0 ? 300 : 12));
    // The run is clipped at the line end.
    setPixels(line, x, std::min(run, width - x));
    // Each gap is 1 to density * 4 white pixels (1 to 32 for the default 8).
    x += run + 1 + int(rng() % (density * 4));
  }
  return line;
}

std::vector<uint8_t> packBits(const std::string& bits) {
  std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') bytes[i / 8] |= uint8_t(1 << (i % 8));
  return bytes;
}

static std::string codeFor(int colour, int run) {
  // Returns the code text of the run with exactly this length, or "?" if the table has none.
  for (const T4Code& c : t4Codes(TRunColour(colour)))
    if (c.run == run) return c.bits;
  return "?";
}

std::string runCode(int colour, int run) {
  std::string out;
  // Runs longer than 2560 emit 2560 make-up codes first.
  while (run > 2560) {
    out += codeFor(colour, 2560);
    run -= 2560;
  }
  if (run >= 64) out += codeFor(colour, run / 64 * 64);
  // The terminating code is always added, even for a remainder of 0. For example, 3000 gives the
  // 2560 make-up code, the 384 make-up code and then terminating 56.
  return out + codeFor(colour, run % 64);
}

std::string eol() { return "000000000001"; }

std::string lineCode(const std::vector<int>& runs) {
  std::string out;
  // Runs alternate white and black by position: even indices are white and odd indices are black.
  for (size_t i = 0; i < runs.size(); ++i) out += runCode(int(i % 2), runs[i]);
  return out;
}

std::string buildApf(const std::vector<RawPage>& pages, uint32_t firstPageOffset) {
  TApfFileHeader h;
  h.pageCount = uint16_t(pages.size());
  h.firstPageOffset = firstPageOffset;
  auto header = encodeFileHeader(h);
  std::string file(header.begin(), header.end());
  file.resize(firstPageOffset, '\x55');  // filler the reader must step over
  for (const RawPage& p : pages) {
    // Each page is its header, holding the data length and flags, followed directly by its data
    // bytes.
    auto ph = encodePageHeader({uint32_t(p.data.size()), p.flags});
    file.append(ph.begin(), ph.end());
    file.append(p.data.begin(), p.data.end());
  }
  return file;
}

std::vector<uint8_t> recordsOf(const std::vector<std::vector<uint8_t>>& codedLines) {
  std::vector<uint8_t> out;
  auto add = [&](const std::vector<uint8_t>& r) {
    // Every record starts with its length as a little-endian 16-bit word.
    out.push_back(uint8_t(r.size()));
    out.push_back(uint8_t(r.size() >> 8));
    out.insert(out.end(), r.begin(), r.end());
  };
  for (const auto& r : codedLines) add(r);
  add({0x00, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00});
  return out;
}

std::vector<Line> decodeLines(const std::string& apfFile, int page, int* rc) {
  std::vector<Line> lines;
  TUnpackerEngine engine;
  engine.clearFlags(ufYield | ufDoubleHeight | ufHalfWidth);
  engine.setOutputLine([&](bool starting, bool ending, const uint8_t* data, int len, int) {
    // The engine also reports page start and page end calls. Only calls that are neither are kept
    // as image lines.
    if (!starting && !ending) lines.emplace_back(data, data + len);
  });
  const int result = engine.decodePage(apfFile, page, false);
  // rc is optional and receives decodePage's result.
  if (rc) *rc = result;
  return lines;
}

static void put16(std::string& s, size_t at, uint32_t v, bool be = false) {
  // In big-endian mode the two bytes swap places.
  s[at + (be ? 1 : 0)] = char(v & 0xFF);
  s[at + (be ? 0 : 1)] = char((v >> 8) & 0xFF);
}
static void put32(std::string& s, size_t at, uint32_t v, bool be = false) {
  // Big-endian writes the high half first, and each half is then written big-endian too.
  if (be) {
    put16(s, at, v >> 16, true);
    put16(s, at + 2, v & 0xFFFF, true);
  } else {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
  }
}

std::string bmp1(const std::vector<Line>& rows, int width) {
  // Rows are padded to 4 bytes. For example, 1664 pixels gives (1664 + 31) / 32 * 4 = 208 bytes.
  const int stride = (width + 31) / 32 * 4;
  // Pixel data starts at byte 62: the 54 header bytes plus two 4-byte palette entries.
  std::string f(62 + size_t(stride) * rows.size(), '\0');
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, uint32_t(f.size()));
  put32(f, 10, 62);
  put32(f, 14, 40);
  put32(f, 18, uint32_t(width));
  put32(f, 22, uint32_t(rows.size()));
  put16(f, 26, 1);
  put16(f, 28, 1);
  // Colour 0 black, colour 1 white, as monochrome bitmaps store it.
  f[58] = f[59] = f[60] = char(255);
  for (size_t y = 0; y < rows.size(); ++y) {
    // BMP rows go bottom up, so row 0 is written last in the file.
    const size_t at = 62 + (rows.size() - 1 - y) * size_t(stride);
    // Padding is first set to 0xFF (colour 1, white), then overwritten with the inverted row
    // bytes, where a black pixel becomes colour 0.
    for (int i = 0; i < stride; ++i) f[at + size_t(i)] = char(0xFF);
    for (size_t i = 0; i < rows[y].size(); ++i) f[at + i] = char(~rows[y][i]);
  }
  return f;
}

std::string bmp24(int width, int height, uint8_t gray) {
  const int stride = (width * 3 + 3) / 4 * 4;
  // The whole file starts as the gray byte, so every colour byte (and padding) is that gray. The
  // 54 header bytes are then zeroed and rewritten.
  std::string f(54 + size_t(stride) * size_t(height), char(gray));
  for (int i = 0; i < 54; ++i) f[size_t(i)] = 0;
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, uint32_t(f.size()));
  put32(f, 10, 54);
  put32(f, 14, 40);
  put32(f, 18, uint32_t(width));
  put32(f, 22, uint32_t(height));
  put16(f, 26, 1);
  put16(f, 28, 24);
  return f;
}

std::string tiff(const std::vector<Line>& rows, int width, bool be, int photometric, int compression,
                 int rowsPerStrip) {
  const size_t rowBytes = size_t(width + 7) / 8;
  std::string data;
  for (const Line& r : rows)
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t b = i < r.size() ? r[i] : 0;
      // Photometric 1 stores every byte inverted.
      data.push_back(char(photometric == 1 ? uint8_t(~b) : b));
    }
  // With no strip size given, all rows go in one strip.
  if (rowsPerStrip <= 0) rowsPerStrip = int(rows.size());
  // Rounds up. For example, 25 rows at 7 per strip gives 4 strips.
  const int strips = (int(rows.size()) + rowsPerStrip - 1) / rowsPerStrip;
  std::string f(8, '\0');
  f[0] = f[1] = be ? 'M' : 'I';
  put16(f, 2, 42, be);
  // Layout: header, image data, strip offsets table, directory.
  const size_t dataAt = 8;
  f += data;
  const size_t tableAt = f.size(), stripBytes = size_t(rowsPerStrip) * rowBytes;
  for (int s = 0; s < strips; ++s) {
    f.append(4, '\0');
    put32(f, tableAt + size_t(s) * 4, uint32_t(dataAt + size_t(s) * stripBytes), be);
  }
  const size_t countsAt = f.size();  // each strip's byte count
  for (int s = 0; s < strips; ++s) {
    f.append(4, '\0');
    // The last strip may be shorter. For example, 25 rows of 125 bytes at 7 rows per strip gives
    // 875-byte strips and a final one of 500.
    put32(f, countsAt + size_t(s) * 4, uint32_t(std::min(stripBytes, data.size() - size_t(s) * stripBytes)), be);
  }
  const size_t dirAt = f.size();
  // Bytes 4 to 7 of the header point to the directory.
  put32(f, 4, uint32_t(dirAt), be);
  struct Entry {
    int tag, type;
    uint32_t count, value;
  };
  // Standard TIFF tags: width, length, bits per sample, compression, photometric, strip offsets,
  // rows per strip and strip byte counts. With one strip, offsets and counts are held inline.
  // Otherwise they point to the tables written above.
  std::vector<Entry> entries = {{256, 3, 1, uint32_t(width)}, {257, 4, 1, uint32_t(rows.size())}, {258, 3, 1, 1},
                                {259, 3, 1, uint32_t(compression)}, {262, 3, 1, uint32_t(photometric)},
                                {273, 4, uint32_t(strips), strips == 1 ? uint32_t(dataAt) : uint32_t(tableAt)},
                                {278, 4, 1, uint32_t(rowsPerStrip)},
                                {279, 4, uint32_t(strips), strips == 1 ? uint32_t(data.size()) : uint32_t(countsAt)}};
  // Space for the entry count, the 12-byte entries, and a zero next-directory offset that ends the
  // chain.
  f.append(2 + entries.size() * 12 + 4, '\0');
  put16(f, dirAt, uint32_t(entries.size()), be);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = dirAt + 2 + i * 12;
    put16(f, at, uint32_t(entries[i].tag), be);
    put16(f, at + 2, uint32_t(entries[i].type), be);
    put32(f, at + 4, entries[i].count, be);
    // A SHORT value takes the first 2 bytes of the 4-byte value field, in the file's byte order.
    if (entries[i].type == 3) put16(f, at + 8, entries[i].value, be);
    else put32(f, at + 8, entries[i].value, be);
  }
  return f;
}

}  // namespace qvx::test
