/*
 * Decodes one PCX image held in memory. open checks the header and records where its run-length
 * data lies. Each readLine then decodes one stored line into the engine's raster, inverting bytes
 * and carrying a run that spans lines over to the next call.
 */
#include "faximage/PcxPage.h"

#include <algorithm>

#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"

namespace qvx {

int TPcxPage::open(TConverterEngine& e, const std::vector<uint8_t>& file, size_t start, size_t end) {
  if (start + 128 > file.size() || start + 128 > end) return ecBadGraphicsFormat;
  const uint8_t* h = file.data() + start;
  auto get16 = [&](int at) { return int(h[at] | (h[at + 1] << 8)); };
  const int xMin = get16(4), xMax = get16(8);
  if (h[0] != 10 || h[2] != 1 || h[3] != 1 || h[65] > 1) return ecBadGraphicsFormat;
  // The horizontal span is checked against the engine's page width before width_ is taken from it.
  if (xMax < xMin || xMax - xMin > e.pageWidth) return ecBadGraphicsFormat;
  width_ = xMax - xMin + 1;
  bytesPerLine_ = get16(66);
  if (bytesPerLine_ == 0) return ecBadGraphicsFormat;
  file_ = &file;
  pos_ = start + 128;
  end_ = std::min(end, file.size());
  pendingCount_ = 0;
  e.decideImageLayout(width_);
  return 0;
}

bool TPcxPage::readLine(TConverterEngine& e, int& length) {
  if (pos_ >= end_ && pendingCount_ == 0) return false;
  const std::vector<uint8_t>& f = *file_;
  uint8_t* out = e.rowTarget();
  const int room = std::max(0, e.rowRoom());
  int n = 0;
  auto put = [&](uint8_t stored, int count) {
    const uint8_t value = uint8_t(~stored);  // PCX stores 1 for white
    for (; count > 0 && n < bytesPerLine_; --count, ++n)
      if (n < room) out[n] = value;
    return count;
  };
  if (pendingCount_ > 0) pendingCount_ = put(pendingValue_, pendingCount_);
  while (n < bytesPerLine_ && pos_ < end_) {
    const uint8_t b = f[pos_++];
    if (b >= 192) {
      if (pos_ >= end_) break;
      pendingValue_ = f[pos_++];
      // A byte of 192 or more is a count in its low six bits followed by the value; whatever the
      // line cannot take stays pending.
      pendingCount_ = put(pendingValue_, b & 63);
    } else {
      put(b, 1);
    }
  }
  // Only the image's own pixels: the padding bits and bytes stay white.
  const int imageBytes = std::min((width_ + 7) / 8, room);
  for (int i = imageBytes; i < std::min(n, room); ++i) out[i] = 0;
  // Keeps only the pixels within width_: width 100 gives 13 bytes and mask 0xF0 on the last one.
  if (width_ % 8 && imageBytes == (width_ + 7) / 8) out[imageBytes - 1] &= uint8_t(0xFF00 >> (width_ % 8));
  length = std::min(n, room) + e.centerOffset;
  e.bytesRead = int64_t(pos_);
  return true;
}

}  // namespace qvx
