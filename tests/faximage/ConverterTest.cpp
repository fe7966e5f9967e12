// The converter component with the image readers.
#include <gtest/gtest.h>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"
#include "faximage/BmpDither.h"
#include "faximage/FaxErrors.h"
#include "faximage/ImageWriters.h"
#include "faximage/QvxFaxConverter.h"

namespace qvx::test {
namespace {

// Converts `input` and returns the output name.
std::string convert(TFaxInputDocumentType type, const std::filesystem::path& input, TFaxResolution res = frNormal,
                    uint32_t options = coDoubleWidth | coCenterImage | coYield, uint32_t margin = 50) {
  TQvxFaxConverter c;
  c.InputDocumentType = type;
  c.Resolution = res;
  c.SetOptions(options);
  c.LeftMargin = margin;
  // SetDocumentFile also derives OutFileName from the input path by swapping its extension for
  // APF, as ComponentProperties shows, so the name returned below always sits next to the input.
  c.SetDocumentFile(input.string());
  c.ConvertDocument();
  return c.OutFileName;
}

// Builds `height` seeded random rows whose byte length is `width` rounded up to whole bytes. Each
// row uses seed + y, so no two rows repeat.
std::vector<Line> imageRows(int width, int height, uint32_t seed) {
  std::vector<Line> rows;
  for (int y = 0; y < height; ++y) {
    Line r = randomLine(seed + uint32_t(y), (width + 7) / 8 * 8, 3);
    // Clears the padding bits past `width` so they are white and cannot show up in the fax. For
    // example, width 1700 gives 213 bytes (1704 bits), and bits 1700 to 1703 are cleared.
    for (int x = width; x < int(r.size()) * 8; ++x) r[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    rows.push_back(r);
  }
  return rows;
}

// What a row of `width` pixels becomes with `margin` white pixels before it.
Line placed(const Line& row, int width, int margin, int pageWidth = 1728) {
  // Starts from an all-white line of pageWidth / 8 bytes and copies only the black pixels, each
  // shifted right by `margin`. The loop condition drops any pixel that would land past the page
  // edge, which is how the converter cuts wide images.
  Line out = blankLine(pageWidth);
  for (int x = 0; x < width && margin + x < pageWidth; ++x)
    if (pixel(row, x)) setPixels(out, margin + x, 1);
  return out;
}

TEST(Converter, ComponentProperties) {
  TQvxFaxConverter c;
  // A freshly built converter starts with option bits 13, a left margin of 50, 60 lines per page
  // and its default font file name.
  EXPECT_EQ(c.Options(), 13u);
  EXPECT_EQ(c.LeftMargin, 50u);
  EXPECT_EQ(c.LinesPerPage, 60u);
  EXPECT_EQ(c.FontFile, "QVXFAX.FNT");
  c.SetOptions(coYieldOften);
  // Asking for coYieldOften alone also turns on coYield.
  EXPECT_EQ(c.Options(), uint32_t(coYield | coYieldOften));
  c.SetDocumentFile("/some/dir/PAGE.BMP");
  EXPECT_EQ(c.OutFileName, "/some/dir/PAGE.APF");
  // ConvertDocument refuses both idNone and idBitmap with EBadArgument, even though no file has
  // been set up.
  c.InputDocumentType = idNone;
  EXPECT_THROW(c.ConvertDocument(), EBadArgument);
  c.InputDocumentType = idBitmap;
  EXPECT_THROW(c.ConvertDocument(), EBadArgument);
}

TEST(Converter, MonochromeBmpInHighResolution) {
  TempHome home;
  const auto rows = imageRows(1664, 30, 11);
  writeFile(home.path() / "PAGE.BMP", bmp1(rows, 1664));
  // Only coYield is set, so there is no centring or doubling, and the image sits at the default
  // 50-pixel margin.
  const std::string out = convert(idBmp, home.path() / "PAGE.BMP", frHigh, coYield);
  EXPECT_EQ(out, (home.path() / "PAGE.APF").string());
  TApfPageHeader header;
  // readPageHeader and readFaxHeader return 0 on success, so a failure stops the test before the
  // lines are decoded.
  ASSERT_EQ(readPageHeader(out, 1, header), 0);
  EXPECT_EQ(header.flags, 5);
  TApfFileHeader fh;
  ASSERT_EQ(readFaxHeader(out, fh), 0);
  EXPECT_EQ(fh.pageCount, 1);
  const auto lines = decodeLines(out, 1);
  ASSERT_EQ(lines.size(), rows.size());
  for (size_t y = 0; y < rows.size(); ++y) ASSERT_EQ(lines[y], placed(rows[y], 1664, 50)) << y;  // 50 + 1664 + 14
}

TEST(Converter, ColourBmpIsDithered) {
  EXPECT_EQ(ditherThreshold(0, 0), 0);
  // The first column and the first row of the dither threshold matrix. Cell (0, 0) is 0, so `3 *
  // gray < 0` never holds and that pixel is white for every gray level.
  const int down[] = {0, 24, 12, 28, 6, 30, 14, 30}, across[] = {0, 16, 8, 24, 4, 20, 12, 28};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ditherThreshold(0, k), down[k]) << k;
    EXPECT_EQ(ditherThreshold(k, 0), across[k]) << k;
  }
  TempHome home;
  for (uint8_t gray : {0, 40, 80, 103, 104, 200}) {
    writeFile(home.path() / "G.BMP", bmp24(64, 40, gray));
    // Options 0 and margin 0 put image column x at page column x, so the loop below can test
    // pixel(line, x) directly against the matrix.
    const auto lines = decodeLines(convert(idBmp, home.path() / "G.BMP", frHigh, 0, 0), 1);
    ASSERT_EQ(lines.size(), 40u);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(pixel(lines[size_t(y)], x), 3 * gray < 10 * ditherThreshold(x % 32, y % 32))
            << int(gray) << " at " << x << "," << y;
  }
}

// A BMP of `bpp` bits per pixel whose pixel (x, y) is gray level 17 * ((x + 3y) % 16).
std::string grayBmp(int bpp, int width, int height, bool topDown = false) {
  // Each row is padded to a multiple of 4 bytes. For 70 pixels, 4 bpp gives (280 + 31) / 32 * 4 =
  // 36 bytes and 24 bpp gives 212 bytes.
  const int stride = (width * bpp + 31) / 32 * 4;
  // Only depths up to 8 bits carry a palette: 16 entries for 4 bpp and 256 entries for 8 bpp.
  const int colours = bpp <= 8 ? 1 << bpp : 0;
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry.
  const size_t offset = 54 + size_t(colours) * 4;
  std::string f(offset + size_t(stride) * size_t(height), '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) f[at + size_t(k)] = char((v >> (8 * k)) & 0xFF);
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4);
  put(10, uint32_t(offset), 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  // A negative height marks a top-down bitmap. Otherwise rows are stored bottom row first (see the
  // row placement below).
  put(22, uint32_t(topDown ? -height : height), 4);
  put(26, 1, 2);
  put(28, uint32_t(bpp), 2);
  for (int i = 0; i < colours; ++i) {
    // At 8 bpp palette index i is gray i, so the pixel byte g is its own gray level. At 4 bpp the
    // index is the level itself and maps to gray 17 * level. Every depth therefore shows the same
    // grays.
    const uint32_t g = bpp == 8 ? uint32_t(i) : uint32_t(17 * i);
    put(54 + size_t(i) * 4, g | (g << 8) | (g << 16), 4);
  }
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + size_t(topDown ? y : height - 1 - y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      const int level = (x + 3 * y) % 16, g = 17 * level;
      switch (bpp) {
        // At 4 bpp the even pixel fills the high nibble and the odd pixel fills the low one. The
        // row starts zeroed, so OR-ing places each nibble.
        case 4: f[row + size_t(x / 2)] = char(uint8_t(f[row + size_t(x / 2)]) | (x % 2 ? level : level << 4)); break;
        case 8: f[row + size_t(x)] = char(g); break;
        case 24: f[row + size_t(3 * x)] = f[row + size_t(3 * x) + 1] = f[row + size_t(3 * x) + 2] = char(g); break;
        // At 32 bpp the put helper writes the value low byte first, so the three colour bytes come
        // first and the fourth byte stays 0.
        case 32: put(row + size_t(4 * x), uint32_t(g | (g << 8) | (g << 16)), 4); break;
      }
    }
  }
  return f;
}

TEST(Converter, BmpDepthsAndRowOrderGiveTheSameFax) {
  TempHome home;
  writeFile(home.path() / "D24.BMP", grayBmp(24, 70, 33));
  const auto expected = decodeLines(convert(idBmp, home.path() / "D24.BMP", frHigh, 0, 0), 1);
  ASSERT_EQ(expected.size(), 33u);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 70; ++x)
      ASSERT_EQ(pixel(expected[size_t(y)], x), 3 * 17 * ((x + 3 * y) % 16) < 10 * ditherThreshold(x % 32, y % 32));
  struct Case {
    int bpp;
    bool topDown;
  } cases[] = {{4, false}, {8, false}, {32, false}, {24, true}};
  for (const Case& c : cases) {
    writeFile(home.path() / "D.BMP", grayBmp(c.bpp, 70, 33, c.topDown));
    // Each depth, and the top-down 24-bit file, must decode to exactly the lines of the bottom-up
    // 24-bit reference.
    EXPECT_EQ(decodeLines(convert(idBmp, home.path() / "D.BMP", frHigh, 0, 0), 1), expected) << c.bpp;
  }
  // A monochrome bitmap whose colour 0 is white keeps its black pixels black.
  const auto rows = imageRows(64, 5, 21);
  std::string bmp = bmp1(rows, 64);
  // bmp1 stores black as bit 0. Inverting every data byte makes black bit 1 and turns padding into
  // colour 0, which is white under the palette written next.
  for (size_t i = 62; i < bmp.size(); ++i) bmp[i] = char(~bmp[i]);
  for (size_t i = 54; i < 62; ++i) bmp[i] = char(i < 58 ? 0xFF : 0);  // colour 0 white, colour 1 black
  // Bytes 57 and 61 are the palette entries' fourth bytes, so both are zero, leaving colour 0
  // white and colour 1 black.
  bmp[57] = bmp[61] = 0;
  writeFile(home.path() / "M.BMP", bmp);
  const auto mono = decodeLines(convert(idBmp, home.path() / "M.BMP", frHigh, 0, 0), 1);
  ASSERT_EQ(mono.size(), 5u);
  EXPECT_EQ(mono[2], placed(rows[2], 64, 0));
}

TEST(Converter, TiffByteOrdersPhotometricAndPackBitsGiveTheSameFax) {
  TempHome home;
  const auto rows = imageRows(1000, 25, 3);
  writeFile(home.path() / "II.TIF", tiff(rows, 1000, false));
  // Photometric 0, no compression, and 7 rows per strip, so the 25 rows need 4 strips and the
  // offset and count tables are used.
  writeFile(home.path() / "MM.TIF", tiff(rows, 1000, true, 0, 1, 7));  // big-endian, four strips
  // Photometric 1 makes tiff() store every byte inverted, and the converter must undo that to give
  // the same fax.
  writeFile(home.path() / "INV.TIF", tiff(rows, 1000, false, 1));
  const auto expected = decodeLines(convert(idTiff, home.path() / "II.TIF", frHigh, 0), 1);
  ASSERT_EQ(expected.size(), 25u);
  EXPECT_EQ(expected[3], placed(rows[3], 1000, 50));
  EXPECT_EQ(decodeLines(convert(idTiff, home.path() / "MM.TIF", frHigh, 0), 1), expected);
  EXPECT_EQ(decodeLines(convert(idTiff, home.path() / "INV.TIF", frHigh, 0), 1), expected);

  // PackBits: a literal of every row's first 10 bytes, then repeats and literals.
  std::string packed = tiff(rows, 1000, false, 0, 32773);
  std::string data;
  for (const Line& r : rows) {
    size_t i = 0;
    // Each 1000-pixel row is 125 bytes. Every row is coded separately, so no run crosses a row
    // boundary.
    while (i < 125) {
      size_t run = 1;
      while (i + run < 125 && r[i + run] == r[i] && run < 128) ++run;
      if (run >= 2) {
        // 257 - run is the signed header -(run - 1), which means "repeat the next byte run times".
        // For example, run 3 gives 254, read as -2.
        data.push_back(char(257 - run));
        data.push_back(char(r[i]));
        i += run;
      } else {
        // Header 0 is a literal of one byte.
        data.push_back(char(0));
        data.push_back(char(r[i]));
        ++i;
      }
    }
    data.push_back(char(0x80));  // a no-op between rows
  }
  // Put the coded data where the uncompressed rows were, after them if longer.
  const uint32_t offset = uint32_t(packed.size());
  packed += data;
  // Reads the directory offset from the little-endian header. Only three bytes are taken, which is
  // enough for a file this size.
  const size_t dir = uint8_t(packed[4]) | (uint8_t(packed[5]) << 8) | (uint8_t(packed[6]) << 16);
  // Walks the 12-byte directory entries after the 2-byte count. The bound stops before the
  // trailing 4-byte next-directory offset.
  for (size_t at = dir + 2; at + 12 <= packed.size(); at += 12) {
    const int tag = uint8_t(packed[at]) | (uint8_t(packed[at + 1]) << 8);
    // There is one strip, so both tags hold their value inline in the entry's last 4 bytes (both
    // have LONG type), and those bytes are overwritten little-endian.
    const uint32_t value = tag == 273 ? offset : uint32_t(data.size());  // strip offset, strip byte count
    if (tag == 273 || tag == 279)
      for (int k = 0; k < 4; ++k) packed[at + 8 + size_t(k)] = char((value >> (8 * k)) & 0xFF);
  }
  writeFile(home.path() / "PB.TIF", packed);
  EXPECT_EQ(decodeLines(convert(idTiff, home.path() / "PB.TIF", frHigh, 0), 1), expected);
}

TEST(Converter, NarrowImagesAreDoubledAndCentredInStandardResolution) {
  TempHome home;
  const auto rows = imageRows(400, 6, 5);
  writeFile(home.path() / "N.TIF", tiff(rows, 400, false));
  // The defaults are normal resolution, double width, centring and a 50-pixel margin.
  const auto lines = decodeLines(convert(idTiff, home.path() / "N.TIF"), 1);
  ASSERT_EQ(lines.size(), 6u);
  // Centring offset (1728 - 800) / 32 = 29 bytes, then every pixel twice.
  for (size_t y = 0; y < 6; ++y) {
    Line expected = blankLine();
    for (int x = 0; x < 400; ++x)
      if (pixel(rows[y], x)) setPixels(expected, 50 + 2 * (29 * 8 + x), 2);
    ASSERT_EQ(lines[y], expected) << y;
  }
  // Too wide to double: half height keeps lines 1, 3, 5.
  const auto wide = imageRows(1000, 6, 9);
  writeFile(home.path() / "W.TIF", tiff(wide, 1000, false));
  // Doubling 1000 pixels would need 2000 columns, so the row stays single width. Without
  // coCenterImage it starts right at the margin.
  const auto half = decodeLines(convert(idTiff, home.path() / "W.TIF", frNormal, coDoubleWidth | coHalfHeight), 1);
  ASSERT_EQ(half.size(), 3u);
  // Half height keeps the rows at indices 0, 2 and 4.
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(half[k], placed(wide[2 * k], 1000, 50));
}

// Centring with the default options: an image that fits keeps the full
// centring offset; a wider one is shifted only as far as the room after the
// left margin allows, so its right-most column stays on the line.
TEST(Converter, CentringNeverPushesPixelsOffTheLine) {
  TempHome home;
  struct Case {
    int width;
    int placedAt;  // first pixel's column on the page
  } cases[] = {
      {1664, 50 + 8},       // 14 pixels left after margin and image: one byte of offset
      {1600, 50 + 8 * 8},   // (1728 - 1600) / 16 = 8 bytes fit
      {1700, 50},           // wider than the room: no offset, cut by the margin alone
  };
  for (const Case& c : cases) {
    auto rows = imageRows(c.width, 4, uint32_t(c.width));
    // A black last column makes any shift that pushes pixels past column 1727 show up in the
    // comparison.
    for (Line& r : rows) setPixels(r, c.width - 1, 1);  // the right-most column is black
    writeFile(home.path() / "C.BMP", bmp1(rows, c.width));
    // With the default options in normal resolution, none of these widths fits twice on 1728
    // pixels, so only the centring offset changes.
    const auto lines = decodeLines(convert(idBmp, home.path() / "C.BMP"), 1);
    ASSERT_EQ(lines.size(), rows.size()) << c.width;
    for (size_t y = 0; y < rows.size(); ++y) ASSERT_EQ(lines[y], placed(rows[y], c.width, c.placedAt)) << c.width;
    // This is skipped for width 1700: 50 + 1700 passes 1728, so its last column is cut by the
    // margin alone.
    if (c.placedAt + c.width <= 1728) {
      EXPECT_TRUE(pixel(lines[0], c.placedAt + c.width - 1)) << c.width;
    }
  }
}

TEST(Converter, PcxAndDcxPages) {
  TempHome home;
  std::vector<TMonoBitmap> pages;
  for (uint32_t p = 0; p < 2; ++p) {
    TMonoBitmap image;
    image.width = 1600;
    image.rowBytes = 200;
    image.height = 20;
    // The rows are appended in order, so row y starts at byte y * 200 of bits, which is what
    // row(y) reads back.
    for (const Line& r : imageRows(1600, 20, 40 + p)) image.bits.insert(image.bits.end(), r.begin(), r.end());
    pages.push_back(image);
  }
  // writePcxFile returns 0 on success.
  ASSERT_EQ(writePcxFile((home.path() / "ONE.PCX").string(), pages[0]), 0);
  const auto one = decodeLines(convert(idPcx, home.path() / "ONE.PCX", frHigh, 0, 0), 1);
  ASSERT_EQ(one.size(), 20u);
  for (int y = 0; y < 20; ++y)
    ASSERT_EQ(one[size_t(y)], placed(Line(pages[0].row(y), pages[0].row(y) + 200), 1600, 0)) << y;

  // A DCX of both pages (table: magic, two offsets, 0).
  std::string dcx(4100, '\0');
  const std::string a = readFile(home.path() / "ONE.PCX");
  ASSERT_EQ(writePcxFile((home.path() / "TWO.PCX").string(), pages[1]), 0);
  const std::string b = readFile(home.path() / "TWO.PCX");
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) dcx[at + size_t(k)] = char((v >> (8 * k)) & 0xFF);
  };
  // The DCX magic number, written little-endian by the put helper.
  put(0, 987654321);
  put(4, 4100);
  // The second page starts right after the bytes of the first PCX file.
  put(8, uint32_t(4100 + a.size()));
  dcx += a + b;
  writeFile(home.path() / "BOTH.DCX", dcx);
  const std::string out = convert(idDcx, home.path() / "BOTH.DCX", frHigh, 0, 0);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(out, header), 0);
  EXPECT_EQ(header.pageCount, 2);
  // Page 1 of the DCX must decode to the same lines as the single PCX.
  EXPECT_EQ(decodeLines(out, 1), one);
  const auto second = decodeLines(out, 2);
  ASSERT_EQ(second.size(), 20u);
  EXPECT_EQ(second[7], placed(Line(pages[1].row(7), pages[1].row(7) + 200), 1600, 0));
}

TEST(Converter, RejectedInputsLeaveNoOutputFile) {
  TempHome home;
  std::string pcx2(200, '\0');
  // A PCX header whose byte 3 declares 2 bits per pixel.
  pcx2[0] = 10, pcx2[2] = 1, pcx2[3] = 2, pcx2[8] = 100, pcx2[66] = 13;  // 2 bits per pixel
  // TIFF compression 5 (LZW).
  std::string lzw = tiff({blankLine()}, 1728, false, 0, 5);
  // An all-zero DCX table with no magic number.
  std::string noMagic(4200, '\0');
  struct Case {
    const char* name;
    TFaxInputDocumentType type;
    std::string bytes;
    int code;
  } cases[] = {{"A.PCX", idPcx, pcx2, ecBadGraphicsFormat},    {"B.TIF", idTiff, lzw, ecBadGraphicsFormat},
               {"C.DCX", idDcx, noMagic, ecBadGraphicsFormat}, {"D.TIF", idTiff, "XX", ecBadGraphicsFormat},
               {"E.BMP", idBmp, "BM", ecBadGraphicsFormat}};
  for (const Case& c : cases) {
    writeFile(home.path() / c.name, c.bytes);
    // The output name the converter would derive from this input.
    const auto out = (home.path() / c.name).replace_extension("APF");
    try {
      convert(c.type, home.path() / c.name);
      // Reached only when convert did not throw.
      ADD_FAILURE() << c.name;
    } catch (const EQvxException& e) {
      EXPECT_EQ(e.errorCode(), c.code) << c.name;
      // Each error must be an EBadGraphicsFormat, not just any EQvxException carrying that code.
      EXPECT_NE(dynamic_cast<const EBadGraphicsFormat*>(&e), nullptr) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
  }
  EXPECT_THROW(convert(idTiff, home.path() / "MISSING.TIF"), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "MISSING.APF"));
}

TEST(Converter, AbortAndQuitEndTheConversionWithoutOutput) {
  TempHome home;
  writeFile(home.path() / "P.BMP", bmp1(imageRows(800, 40, 1), 800));
  TQvxFaxConverter c;
  c.InputDocumentType = idBmp;
  c.SetDocumentFile((home.path() / "P.BMP").string());
  int lastLine = 0;
  // The status callback sees the number of lines written so far. Setting `abort` once that count
  // reaches 10 stops the run.
  c.OnStatus = [&](TQvxCustomFaxConverter&, bool, bool, int, int lines, int64_t done, int64_t total, bool& abort) {
    EXPECT_LE(done, total);
    lastLine = lines;
    abort = lines == 10;
  };
  EXPECT_THROW(c.ConvertDocument(), EConvertAbort);
  // No further status call came after the abort, so lastLine stays at 10.
  EXPECT_EQ(lastLine, 10);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "P.APF"));
  c.OnStatus = nullptr;
  // With coYieldOften on, the converter calls ProcessMessage while converting.
  c.SetOptions(coYield | coYieldOften);
  int calls = 0;
  // The third call reports a quit message, which ends the conversion with EGotQuitMsg.
  c.ProcessMessage = [&] { return ++calls == 3 ? int(ecGotQuitMsg) : 0; };
  EXPECT_THROW(c.ConvertDocument(), EGotQuitMsg);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "P.APF"));
}

TEST(Converter, TopMarginAndWidePages) {
  TempHome home;
  const auto rows = imageRows(1700, 3, 8);
  writeFile(home.path() / "T.BMP", bmp1(rows, 1700));
  TQvxFaxConverter c;
  c.InputDocumentType = idBmp;
  c.Width = fwWide;
  c.TopMargin = 4;
  c.LeftMargin = 0;
  c.SetOptions(0);
  c.SetDocumentFile((home.path() / "T.BMP").string());
  c.ConvertDocument();
  TApfPageHeader header;
  ASSERT_EQ(readPageHeader(c.OutFileName, 1, header), 0);
  EXPECT_EQ(header.flags, pfLengthWords | pfWide);
  const auto lines = decodeLines(c.OutFileName, 1);
  // The 4 blank top-margin lines come first, then the 3 image rows.
  ASSERT_EQ(lines.size(), 7u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[size_t(k)], blankLine(2048));
  EXPECT_EQ(lines[4], placed(rows[0], 1700, 0, 2048));
}

}  // namespace
}  // namespace qvx::test
