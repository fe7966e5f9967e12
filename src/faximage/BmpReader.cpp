// BMP input: uncompressed Windows bitmaps of 1, 4, 8, 16, 24 and 32 bits per
// pixel. Monochrome rows are copied; colour pixels are dithered with a fixed
// 32 x 32 threshold matrix.
#include <algorithm>
#include <array>
#include <cstring>

#include "faximage/BmpDither.h"
#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"

namespace qvx {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  int sum() const { return r + g + b; }
};

class BmpReader : public TInputReader {
 public:
  int open(TConverterEngine& e, const std::string& fileName) override {
    if (int rc = loadInputFile(fileName, file_)) return rc;
    if (int rc = parse()) return rc;
    e.bytesToRead = int64_t(stride_) * height_;
    e.bytesRead = 0;
    e.decideImageLayout(width_);
    row_ = 0;
    return 0;
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    morePages = false;
    if (row_ >= height_) {
      endOfPage = true;
      return 0;
    }
    const int fileRow = topDown_ ? row_ : height_ - 1 - row_;
    const uint8_t* src = file_.data() + dataOffset_ + size_t(fileRow) * stride_;
    uint8_t* out = e.rowTarget();
    const int room = std::max(0, e.rowRoom());
    const int pixels = std::min<int>(width_, room * 8);
    if (bpp_ == 1) {
      const int bytes = (pixels + 7) / 8;
      const uint8_t flip = blackIsZero_ ? 0xFF : 0x00;
      for (int i = 0; i < bytes; ++i) out[i] = uint8_t(src[i] ^ flip);
      if (pixels % 8) out[bytes - 1] &= uint8_t(0xFF00 >> (pixels % 8));
    } else {
      const uint8_t* threshold = ditherMatrix()[size_t(row_ % 32)].data();
      for (int x = 0; x < pixels; ++x)
        if (pixelColour(src, x).sum() < 10 * threshold[x % 32]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      if (e.yield)
        if (int rc = e.yield()) return rc;
    }
    length = (pixels + 7) / 8 + e.centerOffset;
    ++row_;
    e.bytesRead += int64_t(stride_);
    return 0;
  }

  void close(TConverterEngine&) override { file_.clear(); }

 private:
  uint32_t get16(size_t at) const { return at + 2 <= file_.size() ? file_[at] | (file_[at + 1] << 8) : 0; }
  uint32_t get32(size_t at) const { return get16(at) | (get16(at + 2) << 16); }

  int parse() {
    if (file_.size() < 26 || file_[0] != 'B' || file_[1] != 'M') return ecBadGraphicsFormat;
    dataOffset_ = get32(10);
    const uint32_t infoSize = get32(14);
    uint32_t compression = 0, colours = 0;
    int64_t width = 0, height = 0;
    size_t palette = 14 + infoSize;
    int entrySize = 4;
    if (infoSize == 12) {
      width = get16(18);
      height = int16_t(get16(20));
      bpp_ = int(get16(24));
      entrySize = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
      width = int32_t(get32(18));
      height = int32_t(get32(22));
      bpp_ = int(get16(28));
      compression = get32(30);
      colours = get32(46);
    } else {
      return ecBadGraphicsFormat;
    }
    masks_ = {0, 0, 0};
    if (compression == 3 && (bpp_ == 16 || bpp_ == 32)) {
      const size_t at = infoSize >= 52 ? 54 : palette;  // masks inside a V4/V5 header, or after a 40-byte one
      masks_ = {get32(at), get32(at + 4), get32(at + 8)};
      if (infoSize < 52) palette += 12;
    } else if (compression != 0) {
      return ecBadGraphicsFormat;  // run-length coded bitmaps are not read
    }
    if (bpp_ != 1 && bpp_ != 4 && bpp_ != 8 && bpp_ != 16 && bpp_ != 24 && bpp_ != 32) return ecBadGraphicsFormat;
    if (width <= 0 || width > kMaxImageWidth || height == 0 || height < -1000000 || height > 1000000)
      return ecBadGraphicsFormat;
    topDown_ = height < 0;
    width_ = int(width);
    height_ = int(height < 0 ? -height : height);
    stride_ = size_t((width * bpp_ + 31) / 32 * 4);
    if (uint64_t(dataOffset_) + uint64_t(stride_) * uint64_t(height_) > file_.size()) return ecBadGraphicsFormat;
    palette_.clear();
    if (bpp_ <= 8) {
      const uint32_t count = colours && colours <= (1u << bpp_) ? colours : (1u << bpp_);
      for (uint32_t i = 0; i < count; ++i) {
        const size_t at = palette + size_t(i) * size_t(entrySize);
        if (at + 3 > file_.size()) return ecBadGraphicsFormat;
        palette_.push_back({file_[at + 2], file_[at + 1], file_[at]});
      }
      palette_.resize(size_t(1) << bpp_);
    }
    // A monochrome row is copied as it is; its bits are flipped when colour 0 is the darker one.
    blackIsZero_ = bpp_ == 1 && palette_[0].sum() <= palette_[1].sum();
    return 0;
  }

  static int maskedChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t max = mask >> shift;
    return int(((value & mask) >> shift) * 255 / max);
  }

  Rgb pixelColour(const uint8_t* row, int x) const {
    switch (bpp_) {
      case 4: return palette_[size_t((row[x / 2] >> (x % 2 ? 0 : 4)) & 15)];
      case 8: return palette_[row[x]];
      case 16: {
        const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        if (masks_[0]) return {maskedChannel(v, masks_[0]), maskedChannel(v, masks_[1]), maskedChannel(v, masks_[2])};
        return {int((v >> 10) & 31) * 255 / 31, int((v >> 5) & 31) * 255 / 31, int(v & 31) * 255 / 31};
      }
      case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
      case 32: {
        const uint8_t* p = row + 4 * x;
        if (masks_[0]) {
          const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
          return {maskedChannel(v, masks_[0]), maskedChannel(v, masks_[1]), maskedChannel(v, masks_[2])};
        }
        return {p[2], p[1], p[0]};
      }
      default: return {};
    }
  }

  std::vector<uint8_t> file_;
  std::vector<Rgb> palette_;
  std::array<uint32_t, 3> masks_{};
  uint32_t dataOffset_ = 0;
  size_t stride_ = 0;
  int bpp_ = 0, width_ = 0, height_ = 0, row_ = 0;
  bool topDown_ = false, blackIsZero_ = false;
};

}  // namespace

std::unique_ptr<TInputReader> makeBmpReader() { return std::make_unique<BmpReader>(); }

}  // namespace qvx
