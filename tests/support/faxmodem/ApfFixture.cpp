/*
 * Builds and parses APF fax files for tests, with libtiff as the coder. codePage writes a bitmap
 * into a temporary Group 3 TIFF and lifts the raw strip back out. writeApf puts a 64-byte file
 * header and a 16-byte header for each page around those streams, and readApf walks the same
 * layout back. decodePage wraps page data in a temporary TIFF so libtiff decodes it row by row.
 * Every multi-byte field is little-endian.
 */
#include "faxmodem/ApfFixture.h"

#include <tiffio.h>

#include "support/TiffFax.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvx::test {

namespace {
// mkstemp creates the file so the name is taken; the descriptor is closed at once because libtiff
// reopens the path by name.
std::string tempName(const char* tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

// The page's coded lines as libtiff writes them: an EOL before every line,
// fill bits so each EOL ends a byte, least significant bit first.
std::string codePage(const Bitmap& page) {
  const std::string path = tempName("qvx-code");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  setGroup3FaxFields(tif, std::uint32_t(page.width), std::uint32_t(page.height), GROUP3OPT_FILLBITS);
  std::vector<std::uint8_t> row(size_t(page.rowBytes()));
  for (int y = 0; y < page.height; ++y) {
    // Each row goes through a scratch buffer because TIFFWriteScanline takes a non-const pointer.
    std::memcpy(row.data(), page.bits.data() + size_t(y) * size_t(page.rowBytes()), row.size());
    TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(tif);
  // Only raw strip 0 is read back, so the page's whole coded stream comes from that one strip.
  tif = TIFFOpen(path.c_str(), "r");
  std::string data;
  if (tif) {
    const tmsize_t size = TIFFRawStripSize(tif, 0);
    data.resize(size_t(size));
    TIFFReadRawStrip(tif, 0, data.data(), size);
    TIFFClose(tif);
  }
  std::remove(path.c_str());
  // End of page: six EOLs.
  const unsigned char rtc[] = {0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00};
  data.append(reinterpret_cast<const char*>(rtc), sizeof rtc);
  return data;
}

// Little-endian stores into an already sized string: put32(s, 34, 64) writes bytes 40 00 00 00 at
// offsets 34..37.
void put16(std::string& s, size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// Builds the value from the highest byte down, so bytes 40 00 00 00 read back as 64.
std::uint32_t get32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | std::uint8_t(s[at + size_t(i)]);
  return v;
}
}  // namespace

bool writeApf(const std::string& path, const std::vector<Bitmap>& pages, const std::string& senderId) {
  std::string file(64, '\0');
  std::memcpy(file.data(), "APF10\x1A", 6);
  // Byte 10 holds the id length, capped at 20, and bytes 11..30 hold the id padded with spaces:
  // "ABC" gives 3, then "ABC" and 17 spaces.
  file[10] = char(std::min<size_t>(20, senderId.size()));
  for (size_t i = 0; i < 20; ++i) file[11 + i] = i < senderId.size() ? senderId[i] : ' ';
  // Page count at 32 in 16 bits, then the offset of the first page header at 34, which is 64,
  // right after the file header.
  put16(file, 32, unsigned(pages.size()));
  put32(file, 34, 64);
  for (const Bitmap& page : pages) {
    const std::string data = codePage(page);
    if (data.empty()) return false;
    std::string header(16, '\0');
    put32(header, 0, std::uint32_t(data.size()));
    // Page flags: bit 0 for fine resolution, bit 1 for a 2048-pixel width; the data follows its
    // header directly, so the next page header comes with no gap.
    header[4] = char((page.fine ? 1 : 0) | (page.width == 2048 ? 2 : 0));
    file += header + data;
  }
  std::ofstream out(path, std::ios::binary);
  out << file;
  return bool(out);
}

ApfFile readApf(const std::string& path) {
  ApfFile apf;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string s = ss.str();
  // A file shorter than the header or with other magic gives the default ApfFile: valid false and
  // no pages.
  if (s.size() < 64 || s.compare(0, 6, "APF10\x1A") != 0) return apf;
  // All 20 bytes are kept, padding included; the length byte at offset 10 is not read.
  apf.senderId = s.substr(11, 20);
  apf.declaredPages = std::uint8_t(s[32]) | std::uint8_t(s[33]) << 8;
  size_t at = get32(s, 34);
  for (int p = 0; p < apf.declaredPages; ++p) {
    // A truncated header or truncated data stops reading; the pages read so far are kept and valid
    // stays false.
    if (at + 16 > s.size()) return apf;
    const std::uint32_t length = get32(s, at);
    if (at + 16 + length > s.size()) return apf;
    apf.pages.push_back({std::uint8_t(s[at + 4]), s.substr(at + 16, length)});
    at += 16 + length;
  }
  // Trailing bytes after the last declared page also make the file invalid.
  apf.valid = at == s.size();
  return apf;
}

Bitmap decodePage(const std::string& data, bool fine, int width) {
  // Wrap the stream in a TIFF file and let libtiff decode it.
  const std::string path = tempName("qvx-decode");
  Bitmap page;
  page.width = width;
  page.fine = fine;
  // The real height is unknown, so the TIFF claims this many rows and reading stops where decoding
  // fails.
  const int maxRows = 4000;
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return page;
  setGroup3FaxFields(tif, std::uint32_t(width), std::uint32_t(maxRows), 0);
  TIFFWriteRawStrip(tif, 0, const_cast<char*>(data.data()), tmsize_t(data.size()));
  TIFFClose(tif);
  // Reading past the page's data raises libtiff errors; these handlers are process-wide and stay
  // cleared after the call.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  tif = TIFFOpen(path.c_str(), "r");
  if (tif) {
    std::vector<std::uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (int y = 0; y < maxRows; ++y) {
      if (TIFFReadScanline(tif, row.data(), std::uint32_t(y), 0) < 0) break;
      // Only rowBytes() of each libtiff scanline is kept, and height counts the rows decoded.
      page.bits.insert(page.bits.end(), row.begin(), row.begin() + page.rowBytes());
      ++page.height;
    }
    TIFFClose(tif);
  }
  std::remove(path.c_str());
  return page;
}

}  // namespace qvx::test
