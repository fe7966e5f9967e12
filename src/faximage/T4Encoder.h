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

// Writes codes least significant bit first into a byte buffer.
class TBitWriter {
 public:
  explicit TBitWriter(uint8_t* out) : out_(out) {}
  void put(uint32_t bits, int length) {
    acc_ |= uint64_t(bits) << used_;
    used_ += length;
    if (used_ >= 32) {
      for (int i = 0; i < 4; ++i) out_[pos_++] = uint8_t(acc_ >> (8 * i));
      acc_ >>= 32;
      used_ -= 32;
    }
  }
  void putRun(int colour, int run);  // make-up codes as needed, then terminating code
  // Zero-fills the open byte, adds one zero byte (two when the codes end on a
  // byte boundary) and returns the record length.
  size_t closeLine();

 private:
  uint8_t* out_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int used_ = 0;
};

}  // namespace qvx
