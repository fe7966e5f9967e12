/*
 * Buffers lines in fixed 256-byte slots prefilled with white and tracks the widest non-white
 * extent. finish then copies the first rowBytes of each slot into the bitmap.
 */
#include "faximage/PageImageBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvx {

void TPageImageBuilder::addLine(const uint8_t* data, int len) {
  len = std::clamp(len, 0, kSlot);
  if (size_t(lines_ + 1) * kSlot > slots_.size())
    slots_.resize(slots_.size() + size_t(1024) * kSlot, white_);  // grows by 1024 lines at a time
  uint8_t* slot = slots_.data() + size_t(lines_) * kSlot;
  if (len > 0) std::memcpy(slot, data, size_t(len));
  int last = len;
  while (last > 0 && slot[last - 1] == white_) --last;
  usedBytes_ = std::max(usedBytes_, last);
  ++lines_;
}

bool TPageImageBuilder::finish(TMonoBitmap& image) {
  image = TMonoBitmap{};
  if (lines_ == 0) return true;
  try {
    // The cropped width rounds up to even bytes, so a last used byte of 215 gives 216. usedBytes_
    // starts at 1, so an all-white page is 2 bytes wide.
    const int rowBytes = fixedRowBytes_ > 0 ? std::min(fixedRowBytes_, int(kSlot)) : (usedBytes_ + 1) / 2 * 2;
    image.width = rowBytes * 8;
    image.height = lines_;
    image.rowBytes = rowBytes;
    image.bits.resize(size_t(rowBytes) * size_t(lines_));
    for (int y = 0; y < lines_; ++y)
      std::memcpy(image.row(y), slots_.data() + size_t(y) * kSlot, size_t(rowBytes));
  } catch (const std::bad_alloc&) {
    image = TMonoBitmap{};
    return false;
  }
  return true;
}

}  // namespace qvx
