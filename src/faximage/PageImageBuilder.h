#pragma once
// Collects a page's output lines into 256-byte slots and packs them into a
// bitmap cropped on the right to the last byte that holds a non-white pixel.
#include <cstdint>
#include <vector>

#include "faximage/MonoBitmap.h"

namespace qvx {

class TPageImageBuilder {
 public:
  // With `fixedRowBytes` the bitmap keeps that width instead of being cropped.
  explicit TPageImageBuilder(bool inverted, int fixedRowBytes = 0)
      : white_(inverted ? 0xFF : 0x00), fixedRowBytes_(fixedRowBytes) {}
  // A line of `len` bytes (0: a blank line); longer lines are cut to 256.
  void addLine(const uint8_t* data, int len);
  int lineCount() const { return lines_; }
  // The packed bitmap: width rounded up to an even number of bytes, padding
  // white. No lines give a 0 x 0 bitmap. Returns false when memory runs out.
  bool finish(TMonoBitmap& image);

 private:
  static constexpr int kSlot = 256;
  uint8_t white_;
  int fixedRowBytes_;
  std::vector<uint8_t> slots_;
  int lines_ = 0;
  int usedBytes_ = 1;
};

}  // namespace qvx
