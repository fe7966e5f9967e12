// TIFF input: the first image of a bilevel TIFF, uncompressed or PackBits,
// in either byte order.
#include <algorithm>
#include <cstring>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"

namespace qvx {
namespace {

class TiffReader : public TInputReader {
 public:
  int open(TConverterEngine& e, const std::string& fileName) override {
    if (int rc = loadInputFile(fileName, file_)) return rc;
    if (file_.size() < 8) return ecBadGraphicsFormat;
    if (file_[0] == 'I' && file_[1] == 'I') bigEndian_ = false;
    else if (file_[0] == 'M' && file_[1] == 'M') bigEndian_ = true;
    else return ecBadGraphicsFormat;
    uint32_t dir = get32(4);
    if (dir == 0) dir = 8;
    if (uint64_t(dir) + 2 > file_.size()) return ecBadGraphicsFormat;
    const int entries = get16(dir);
    bool haveWidth = false, haveLength = false, haveStrips = false, haveRowsPerStrip = false;
    uint32_t stripCount = 0, stripValue = 0, compression = 1;
    int stripType = 4;
    for (int i = 0; i < entries; ++i) {
      const uint64_t at = uint64_t(dir) + 2 + uint64_t(i) * 12;
      if (at + 12 > file_.size()) return ecBadGraphicsFormat;
      const int tag = get16(at), type = get16(at + 2);
      const uint32_t count = get32(at + 4);
      const uint32_t value = type == 3 ? get16(at + 8) : get32(at + 8);
      switch (tag) {
        case 256: width_ = value; haveWidth = true; break;
        case 257: length_ = value; haveLength = true; break;
        case 258: if (value != 1) return ecBadGraphicsFormat; break;
        case 259: compression = value; break;
        case 262: photometric_ = value; break;
        case 273: stripCount = count; stripValue = value; stripType = type; haveStrips = true; break;
        case 278: rowsPerStrip_ = value; haveRowsPerStrip = true; break;
        default: break;  // 255 (subfile type), 279 (byte counts) and others: not needed
      }
    }
    if (compression != 1 && compression != 32773) return ecBadGraphicsFormat;
    packBits_ = compression == 32773;
    if (!haveWidth || !haveLength || !haveStrips || stripCount == 0) return ecBadGraphicsFormat;
    if (width_ == 0 || width_ > kMaxImageWidth) return ecBadGraphicsFormat;
    if (!haveRowsPerStrip || rowsPerStrip_ == 0) rowsPerStrip_ = length_;
    if (stripCount == 1) {
      strips_.assign(1, stripValue);
    } else {
      // The strip offsets are 32-bit numbers (16-bit for SHORT) at the given offset.
      const int size = stripType == 3 ? 2 : 4;
      if (uint64_t(stripValue) + uint64_t(stripCount) * size > file_.size()) return ecBadGraphicsFormat;
      strips_.resize(stripCount);
      for (uint32_t i = 0; i < stripCount; ++i)
        strips_[i] = size == 2 ? get16(stripValue + i * 2) : get32(stripValue + uint64_t(i) * 4);
    }
    rowBytes_ = (uint64_t(width_) + 7) / 8;
    e.bytesToRead = int64_t(rowBytes_ * length_);
    e.bytesRead = 0;
    e.decideImageLayout(width_);
    row_ = 0;
    strip_ = 0;
    rowInStrip_ = 0;
    pos_ = strips_.empty() ? 0 : strips_[0];
    return 0;
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    morePages = false;
    if (row_ >= length_ || strip_ >= strips_.size()) {
      endOfPage = true;
      return 0;
    }
    if (rowInStrip_ == rowsPerStrip_) {
      rowInStrip_ = 0;
      if (++strip_ >= strips_.size()) {
        endOfPage = true;
        return 0;
      }
      pos_ = strips_[strip_];
    }
    rowBuffer_.assign(rowBytes_, 0);
    if (packBits_) {
      if (int rc = unpackRow()) return rc;
    } else {
      if (pos_ + rowBytes_ > file_.size()) return ecReadBeyondEof;
      std::memcpy(rowBuffer_.data(), file_.data() + pos_, rowBytes_);
      pos_ += rowBytes_;
    }
    if (photometric_ != 0) {
      static const uint8_t kMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
      for (auto& b : rowBuffer_) b = uint8_t(~b);
      rowBuffer_.back() &= kMask[width_ % 8];
    }
    const size_t n = std::min<size_t>(rowBytes_, size_t(std::max(0, e.rowRoom())));
    std::memcpy(e.rowTarget(), rowBuffer_.data(), n);
    length = int(n) + e.centerOffset;
    ++row_;
    ++rowInStrip_;
    e.bytesRead += int64_t(rowBytes_);
    return 0;
  }

  void close(TConverterEngine&) override { file_.clear(); }

 private:
  uint32_t get16(uint64_t at) const {
    if (at + 2 > file_.size()) return 0;
    return bigEndian_ ? (file_[at] << 8) | file_[at + 1] : file_[at] | (file_[at + 1] << 8);
  }
  uint32_t get32(uint64_t at) const {
    if (at + 4 > file_.size()) return 0;
    return bigEndian_ ? (get16(at) << 16) | get16(at + 2) : get16(at) | (get16(at + 2) << 16);
  }

  // One PackBits row: n < 128 copies n + 1 bytes, n > 128 repeats the next
  // byte 257 - n times, 128 is a no-op.
  int unpackRow() {
    size_t out = 0;
    while (out < rowBytes_) {
      if (pos_ >= file_.size()) return ecReadBeyondEof;
      const int n = file_[pos_++];
      if (n < 128) {
        const size_t count = size_t(n) + 1;
        if (pos_ + count > file_.size()) return ecReadBeyondEof;
        const size_t keep = std::min(count, rowBytes_ - out);
        std::memcpy(rowBuffer_.data() + out, file_.data() + pos_, keep);
        pos_ += count;
        out += count;
      } else if (n > 128) {
        if (pos_ >= file_.size()) return ecReadBeyondEof;
        const uint8_t value = file_[pos_++];
        const size_t count = size_t(257 - n);
        std::memset(rowBuffer_.data() + out, value, std::min(count, rowBytes_ - out));
        out += count;
      }
    }
    return 0;
  }

  std::vector<uint8_t> file_;
  std::vector<uint8_t> rowBuffer_;
  std::vector<uint32_t> strips_;
  bool bigEndian_ = false;
  bool packBits_ = false;
  uint32_t width_ = 0, length_ = 0, rowsPerStrip_ = 0, photometric_ = 0;
  uint64_t rowBytes_ = 0;
  uint32_t row_ = 0, rowInStrip_ = 0;
  size_t strip_ = 0;
  uint64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<TInputReader> makeTiffReader() { return std::make_unique<TiffReader>(); }

}  // namespace qvx
