/*
 * Builds test fax files in the APF format from page descriptions, coding each raster line with
 * codeRasterLine. Also supplies page patterns, plus countBands to check rendered output against
 * them.
 */
#include "support/faxfiles/TestFaxes.h"

#include <fstream>
#include <stdexcept>

#include "faximage/ApfFormat.h"
#include "faximage/T4Encoder.h"
#include "faximage/FaxTestUtil.h"

namespace qvx::test {

void writeTestFax(const std::filesystem::path& file, const std::vector<TestPage>& pages) {
  std::vector<RawPage> raw;
  for (const TestPage& page : pages) {
    std::vector<std::vector<uint8_t>> coded;
    std::vector<uint8_t> raster(kNormalLineBytes);
    uint8_t out[kLineBufferSize];
    TLineCoding coding;
    coding.leftMargin = 0;
    for (int y = 0; y < page.height; ++y) {
      std::fill(raster.begin(), raster.end(), 0);
      for (int x = 0; x < kNormalWidth; ++x)
        if (page.black(x, y)) raster[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      const size_t n = codeRasterLine(raster.data(), coding, out);
      coded.emplace_back(out, out + n);
    }
    raw.push_back({uint16_t(pfLengthWords | (page.highRes ? pfHighRes : 0)), recordsOf(coded)});
  }
  std::ofstream f(file, std::ios::binary);
  const std::string bytes = buildApf(raw);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + file.string());
}

TestPage bandsPage(int k, bool highRes) {
  TestPage page;
  page.highRes = highRes;
  page.height = highRes ? 2200 : 1100;
  const int scale = highRes ? 1 : 2;  // standard lines are twice as tall
  page.black = [k, scale](int x, int y) {
    if (x < 16 || x >= kNormalWidth - 16) return true;
    const int line = y * scale - 200;
    if (line < 0) return false;
    const int band = line / 120;
    return band < k && line % 120 < 60;
  };
  return page;
}

int countBands(const std::vector<std::vector<uint8_t>>& grey, int x, int y0, int y1) {
  int bands = 0;
  bool inBand = false;
  for (int y = y0; y < y1 && y < int(grey.size()); ++y) {
    const bool dark = grey[size_t(y)][size_t(x)] < 128;
    // Counts light-to-dark transitions down column x; rows past the end of grey are ignored.
    if (dark && !inBand) ++bands;
    inBand = dark;
  }
  return bands;
}

TestPage patternPage(bool highRes, int height) {
  TestPage page;
  page.highRes = highRes;
  page.height = height;
  page.black = [](int x, int y) {
    // A fixed hash makes the pattern repeatable. Blocks of 3×2 pixels share a value, and nothing
    // right of x = 1000 is black.
    uint32_t h = uint32_t(x / 3) * 2654435761u ^ uint32_t(y / 2) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return ((h >> 7) & 3) == 0 && x < 1000;
  };
  return page;
}

}  // namespace qvx::test
