#pragma once
// Coding raster lines with the T.4 Modified Huffman code into APF line
// records (16-bit EOL first, run codes least significant bit first, closed by
// zero fill and a zero byte), and the 12-byte end-of-page record.
#include <cstddef>
#include <cstdint>

namespace qvx {

// Room a coded line can need (the engine's 4096-byte line buffer).
constexpr size_t kLineBufferSize = 4096;

struct TLineCoding {
  int pageWidth = 1728;     // 1728 or 2048 pixels
  int leftMargin = 50;      // white pixels before the raster's pixels
  bool doubleWidth = false; // every raster pixel coded twice as wide
};

// Codes one raster line: the left margin, then the raster's pixels (leftmost
// in bit 0x80 of byte 0, 1 = black), the line filled with white to the page
// width. `raster` must hold at least pageWidth / 8 bytes. Writes the record
// into `out` (kLineBufferSize bytes) and returns its length.
size_t codeRasterLine(const uint8_t* raster, const TLineCoding& coding, uint8_t* out);

// Puts the end-of-page sequence 00 80 00 08 80 00 08 80 00 08 80 00 into
// `out` and returns its length (12).
size_t buildPageEndCodes(uint8_t* out);

}  // namespace qvx
