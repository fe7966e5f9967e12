#include "faximage/T4Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "faximage/T4Codes.h"

namespace qvx {
namespace {

uint64_t loadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// First pixel at or after x (below end) whose colour differs from `colour`,
// or end. Pixels beyond the raster's byte count are white.
int runEnd(const uint8_t* row, int rowBytes, int x, int end, int colour) {
  const uint64_t flip = colour ? ~uint64_t(0) : 0;
  while (x < end) {
    const int byte = x >> 3, shift = x & 7;
    if (byte + 8 <= rowBytes) {
      uint64_t w = (loadBigEndian64(row + byte) ^ flip) << shift;
      if (w) return std::min(end, x + std::countl_zero(w));
      x += 64 - shift;
    } else if (byte < rowBytes) {
      uint8_t b = uint8_t(((row[byte] ^ uint8_t(flip)) << shift) & 0xFF);
      if (b) return std::min(end, x + std::countl_zero(b));
      x += 8 - shift;
    } else {
      return colour ? x : end;  // the rest is white
    }
  }
  return end;
}

}  // namespace

void TBitWriter::putRun(int colour, int run) {
  const TStoredCodeTables& t = storedCodes();
  while (run > 2560) {
    put(t.makeUp[colour][40].bits, t.makeUp[colour][40].length);
    run -= 2560;
  }
  if (run >= 64) {
    const TStoredCode& m = t.makeUp[colour][run >> 6];
    put(m.bits, m.length);
  }
  const TStoredCode& c = t.terminating[colour][run & 63];
  put(c.bits, c.length);
}

size_t TBitWriter::closeLine() {
  const int fullBytes = used_ / 8;
  for (int i = 0; i < fullBytes; ++i) out_[pos_++] = uint8_t(acc_ >> (8 * i));
  const size_t complete = pos_;
  if (used_ % 8) out_[pos_++] = uint8_t(acc_ >> (8 * fullBytes));  // zero-filled
  out_[pos_++] = 0;
  if (used_ % 8 == 0) out_[pos_++] = 0;
  acc_ = 0;
  used_ = 0;
  return complete + 2;
}

size_t codeRasterLine(const uint8_t* raster, const TLineCoding& coding, uint8_t* out) {
  const int width = coding.pageWidth;
  const int margin = std::clamp(coding.leftMargin, 0, width);
  const int scale = coding.doubleWidth ? 2 : 1;
  const int rowBytes = width / 8;
  TBitWriter bits(out);
  bits.put(0x8000, 16);  // EOL with four fill bits: bytes 00 80

  const int span = (width - margin) / scale;  // raster pixels that fit
  int x = 0, outStart = 0, colour = rcWhite;
  for (;;) {
    const int end = runEnd(raster, rowBytes, x, span, colour);
    const int outEnd = end >= span ? width : margin + scale * end;
    bits.putRun(colour, outEnd - outStart);
    if (end >= span) break;
    outStart = outEnd;
    x = end;
    colour ^= 1;
  }
  return bits.closeLine();
}

size_t buildPageEndCodes(uint8_t* out) {
  static const uint8_t kPageEnd[12] = {0x00, 0x80, 0x00, 0x08, 0x80, 0x00,
                                       0x08, 0x80, 0x00, 0x08, 0x80, 0x00};
  std::memcpy(out, kPageEnd, sizeof kPageEnd);
  return sizeof kPageEnd;
}

}  // namespace qvx
