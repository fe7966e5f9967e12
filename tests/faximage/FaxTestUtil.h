#pragma once
// Helpers of the fax image tests: raster lines, a plain bit-by-bit reference
// coder, hand-built APF files and image files, and decoding a page back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "faximage/ApfFormat.h"

namespace qvx::test {

using Line = std::vector<uint8_t>;  // leftmost pixel in bit 0x80, 1 = black

Line blankLine(int width = 1728);
void setPixels(Line& line, int from, int count);
bool pixel(const Line& line, int x);
// A line with black runs at random places (seeded).
Line randomLine(uint32_t seed, int width = 1728, int density = 8);

// Bits as a string of '0' and '1' written least significant bit first into bytes.
std::vector<uint8_t> packBits(const std::string& bits);
// T.4 code text of one run (make-up codes as needed, then the terminating code).
std::string runCode(int colour, int run);
std::string eol();  // "000000000001"
// The runs of a line, starting with white.
std::string lineCode(const std::vector<int>& runs);

// A hand-made APF file: pages of coded data with the given flags.
struct RawPage {
  uint16_t flags;
  std::vector<uint8_t> data;
};
std::string buildApf(const std::vector<RawPage>& pages, uint32_t firstPageOffset = 64);
// Line records (each with its length word) of coded lines, then the end-of-page record.
std::vector<uint8_t> recordsOf(const std::vector<std::vector<uint8_t>>& codedLines);

// Every line page `page` decodes to, with auto-scaling off.
std::vector<Line> decodeLines(const std::string& apfFile, int page, int* rc = nullptr);

// A 1-bit or 24-bit BMP file of the given rows (each `width` pixels, 1 = black).
std::string bmp1(const std::vector<Line>& rows, int width);
std::string bmp24(int width, int height, uint8_t gray);
// An uncompressed bilevel TIFF (photometric 0 unless given) in either byte order.
std::string tiff(const std::vector<Line>& rows, int width, bool bigEndian, int photometric = 0,
                 int compression = 1, int rowsPerStrip = 0);

}  // namespace qvx::test
