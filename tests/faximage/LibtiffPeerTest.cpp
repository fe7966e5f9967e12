// libtiff as an independent T.4 codec: pages coded by Quorvex decode exactly
// through libtiff's Group 3 one-dimensional decoder, and data coded by libtiff
// decodes exactly through Quorvex's unpacker.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "support/TiffFax.h"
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
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

TEST(LibtiffPeer, QuorvexCodedPagesDecodeThroughLibtiff) {
  TempHome home;
  for (int width : {1728, 2048}) {
    const auto lines = pageOf(width, uint32_t(width), 300);
    std::vector<uint8_t> strip;
    for (const Line& l : lines) {
      std::vector<uint8_t> out(kLineBufferSize);
      Line raster = l;
      raster.resize(4096);
      out.resize(codeRasterLine(raster.data(), {width, 0, false}, out.data()));
      strip.insert(strip.end(), out.begin(), out.end());
    }
    uint8_t end[16];
    strip.insert(strip.end(), end, end + buildPageEndCodes(end));

    const std::string name = (home.path() / "q.tif").string();
    TIFF* out = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    setFaxFields(out, width, lines.size());
    ASSERT_EQ(TIFFWriteRawStrip(out, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
    TIFFClose(out);

    TIFF* in = TIFFOpen(name.c_str(), "r");
    ASSERT_NE(in, nullptr);
    Line row(size_t(width / 8));
    for (size_t y = 0; y < lines.size(); ++y) {
      ASSERT_EQ(TIFFReadScanline(in, row.data(), uint32_t(y), 0), 1) << y;
      ASSERT_EQ(row, lines[y]) << "width " << width << " row " << y;
    }
    TIFFClose(in);
  }
}

TEST(LibtiffPeer, LibtiffCodedDataDecodesThroughTheUnpacker) {
  TempHome home;
  for (int width : {1728, 2048}) {
    const auto lines = pageOf(width, uint32_t(width) * 3, 300);
    const std::string name = (home.path() / "l.tif").string();
    TIFF* out = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    setFaxFields(out, width, lines.size());
    for (size_t y = 0; y < lines.size(); ++y) {
      Line row = lines[y];
      ASSERT_EQ(TIFFWriteScanline(out, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(out);

    TIFF* in = TIFFOpen(name.c_str(), "r");
    ASSERT_NE(in, nullptr);
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts));
    std::vector<uint8_t> strip(counts[0]);
    ASSERT_EQ(TIFFReadRawStrip(in, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
    TIFFClose(in);
    // libtiff writes an EOL before each line; the page end closes the last one.
    uint8_t end[16];
    strip.insert(strip.end(), end, end + buildPageEndCodes(end));
    const auto apf = home.path() / "L.APF";
    writeFile(apf, buildApf({{uint16_t(width == 2048 ? pfWide : 0), strip}}));
    EXPECT_EQ(decodeLines(apf.string(), 1), lines) << width;
  }
}

}  // namespace
}  // namespace qvx::test
