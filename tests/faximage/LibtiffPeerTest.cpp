// libtiff as an independent T.4 codec: pages coded by Quorvex decode exactly
// through libtiff's Group 3 one-dimensional decoder, data coded by libtiff
// decodes exactly through Quorvex's unpacker, and libtiff reads the TIFF
// Class F files the unpacker exports.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "support/TiffFax.h"
#include "faximage/QvxFaxUnpacker.h"
#include "faximage/T4Encoder.h"

namespace qvx::test {
namespace {

std::vector<Line> pageOf(int width, uint32_t seed, int count) {
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i) {
    if (i % 9 == 4) lines.push_back(blankLine(width));
    else if (i % 13 == 6) lines.push_back(Line(size_t(width / 8), 0xFF));  // all black
    else lines.push_back(randomLine(seed + uint32_t(i), width, 1 + i % 10));
  }
  return lines;
}

void setFaxFields(TIFF* tif, int width, size_t rows) {
  qvx::test::setGroup3FaxFields(tif, std::uint32_t(width), std::uint32_t(rows), GROUP3OPT_FILLBITS);
  // Adds contiguous planar configuration to the Group 3 fields, which are set with fill bits.
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

TEST(LibtiffPeer, QuorvexCodedPagesDecodeThroughLibtiff) {
  TempHome home;
  for (int width : {1728, 2048}) {
    // Both the standard width and the 2048-pixel wide width are tested. The width doubles as the
    // seed, so the two pages differ.
    const auto lines = pageOf(width, uint32_t(width), 300);
    std::vector<uint8_t> strip;
    for (const Line& l : lines) {
      std::vector<uint8_t> out(kLineBufferSize);
      Line raster = l;
      // The coder reads from a 4096-byte raster, and the padding past the line stays white.
      raster.resize(4096);
      // Margin 0 and no doubling, so the coded width is exactly `width`. The buffer is trimmed to
      // the coded length.
      out.resize(codeRasterLine(raster.data(), {width, 0, false}, out.data()));
      strip.insert(strip.end(), out.begin(), out.end());
    }
    uint8_t end[16];
    // The page-end codes close the strip after the last line.
    strip.insert(strip.end(), end, end + buildPageEndCodes(end));

    const std::string name = (home.path() / "q.tif").string();
    TIFF* out = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    setFaxFields(out, width, lines.size());
    // The whole coded page is written as strip 0, and the write must take every byte.
    ASSERT_EQ(TIFFWriteRawStrip(out, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
    TIFFClose(out);

    TIFF* in = TIFFOpen(name.c_str(), "r");
    ASSERT_NE(in, nullptr);
    Line row(size_t(width / 8));
    for (size_t y = 0; y < lines.size(); ++y) {
      ASSERT_EQ(TIFFReadScanline(in, row.data(), uint32_t(y), 0), 1) << y;
      // Each decoded row must match its source byte for byte, including the blank and all-black
      // rows.
      ASSERT_EQ(row, lines[y]) << "width " << width << " row " << y;
    }
    TIFFClose(in);
  }
}

TEST(LibtiffPeer, LibtiffCodedDataDecodesThroughTheUnpacker) {
  TempHome home;
  for (int width : {1728, 2048}) {
    // The seed differs from the first test's, so the two directions use different pages.
    const auto lines = pageOf(width, uint32_t(width) * 3, 300);
    const std::string name = (home.path() / "l.tif").string();
    TIFF* out = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    setFaxFields(out, width, lines.size());
    for (size_t y = 0; y < lines.size(); ++y) {
      Line row = lines[y];
      // A failed write would leave rows missing from the strip, so each scanline write is checked.
      ASSERT_EQ(TIFFWriteScanline(out, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(out);

    TIFF* in = TIFFOpen(name.c_str(), "r");
    ASSERT_NE(in, nullptr);
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts));
    // Only strip 0 is read, and it is taken to hold the whole coded page.
    std::vector<uint8_t> strip(counts[0]);
    ASSERT_EQ(TIFFReadRawStrip(in, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
    TIFFClose(in);
    // libtiff writes an EOL before each line; the page end closes the last one.
    uint8_t end[16];
    // The 16-byte buffer holds the page-end codes that buildPageEndCodes writes, and only the
    // returned length is appended.
    strip.insert(strip.end(), end, end + buildPageEndCodes(end));
    const auto apf = home.path() / "L.APF";
    // A page without pfLengthWords is one coded stream rather than line records. pfWide marks the
    // 2048-pixel page.
    writeFile(apf, buildApf({{uint16_t(width == 2048 ? pfWide : 0), strip}}));
    EXPECT_EQ(decodeLines(apf.string(), 1), lines) << width;
  }
}

// The unpacker's TIFF Class F export read back through libtiff: one
// directory per page with the page's own width, resolution and number, and
// exactly the lines the unpacker decodes (a page without lines as one white
// row).
TEST(LibtiffPeer, TiffClassFExportReadsBackPageByPage) {
  TempHome home;
  struct Page {
    int width;
    uint16_t flags;
    std::vector<Line> lines;
  };
  const std::vector<Page> pages = {{1728, pfLengthWords, pageOf(1728, 11, 120)},
                                   {2048, pfLengthWords | pfWide | pfHighRes, pageOf(2048, 22, 80)},
                                   {1728, pfLengthWords, {}}};
  std::vector<RawPage> raw;
  for (const Page& p : pages) {
    std::vector<std::vector<uint8_t>> coded;
    for (const Line& l : p.lines) {
      std::vector<uint8_t> out(kLineBufferSize);
      Line raster = l;
      raster.resize(4096);
      out.resize(codeRasterLine(raster.data(), {p.width, 0, false}, out.data()));
      coded.push_back(out);
    }
    raw.push_back({p.flags, recordsOf(coded)});
  }
  const auto apf = home.path() / "PAGES.APF";
  writeFile(apf, buildApf(raw));
  TQvxFaxUnpacker unpacker;
  unpacker.SetInFileName(apf.string());
  unpacker.OutFileName = (home.path() / "pages").string();
  unpacker.PagesToTiffFile(1, 3);

  TIFF* in = TIFFOpen((home.path() / "pages.TIF").c_str(), "r");
  ASSERT_NE(in, nullptr);
  for (size_t n = 0; n < pages.size(); ++n) {
    const Page& p = pages[n];
    const std::vector<Line> expected = p.lines.empty() ? std::vector<Line>{blankLine(p.width)} : p.lines;
    uint32_t width = 0, length = 0;
    uint16_t fillOrder = 0, number = 0, total = 0;
    float yRes = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(in, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetField(in, TIFFTAG_YRESOLUTION, &yRes);
    TIFFGetField(in, TIFFTAG_PAGENUMBER, &number, &total);
    EXPECT_EQ(width, uint32_t(p.width));
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(fillOrder, FILLORDER_LSB2MSB);
    EXPECT_EQ(yRes, (p.flags & pfHighRes) ? 196.0f : 98.0f);
    EXPECT_EQ(number, n);
    EXPECT_EQ(total, 3);
    Line row(size_t(p.width / 8));
    for (uint32_t y = 0; y < length; ++y) {
      ASSERT_EQ(TIFFReadScanline(in, row.data(), y, 0), 1) << "page " << n + 1 << " row " << y;
      ASSERT_EQ(row, expected[y]) << "page " << n + 1 << " row " << y;
    }
    EXPECT_EQ(TIFFReadDirectory(in), n + 1 < pages.size() ? 1 : 0);
  }
  TIFFClose(in);
}

}  // namespace
}  // namespace qvx::test
