#pragma once
// A monochrome bitmap as packed rows (leftmost pixel in bit 0x80), standing
// in for the platform's 1-bit bitmap: made from packed rows, scaled by a
// stretching copy, its rows read back.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvx {

struct TMonoBitmap {
  int width = 0;     // pixels
  int height = 0;    // rows
  int rowBytes = 0;  // bytes per stored row (even)
  std::vector<uint8_t> bits;

  uint8_t* row(int y) { return bits.data() + size_t(y) * size_t(rowBytes); }
  const uint8_t* row(int y) const { return bits.data() + size_t(y) * size_t(rowBytes); }
  bool pixel(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

// A copy stretched to (width * hMult / hDiv) x (height * vMult / vDiv)
// pixels. When several source pixels fall on one target pixel, the target
// takes `inkBit` if any of them has it, so thin lines survive shrinking.
// Returns false when the target would be empty or too large.
bool stretchBitmap(const TMonoBitmap& source, uint32_t hMult, uint32_t hDiv, uint32_t vMult,
                   uint32_t vDiv, int inkBit, TMonoBitmap& target);

}  // namespace qvx
