#include "faximage/T4Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "faximage/T4Codes.h"

namespace qvx {
namespace {

static_assert(std::endian::native == std::endian::little, "the coder reads and writes words little-endian");

constexpr int kMaxCombinedRun = 2560;

// The whole code of every run up to 2560 of each colour, make-up code and
// terminating code joined, first bit in bit 0: one lookup and one write a run.
struct TRunCode {
  uint32_t bits;
  uint32_t length;
};
struct TRunCodeTable {
  TRunCode code[2][kMaxCombinedRun + 1];
};

TRunCodeTable buildRunCodes() {
  const TStoredCodeTables& t = storedCodes();
  TRunCodeTable table{};
  for (int colour = 0; colour < 2; ++colour)
    for (int run = 0; run <= kMaxCombinedRun; ++run) {
      const TStoredCode& term = t.terminating[colour][run & 63];
      TRunCode c{term.bits, term.length};
      if (run >= 64) {
        const TStoredCode& m = t.makeUp[colour][run >> 6];
        c = {uint32_t(m.bits) | (uint32_t(term.bits) << m.length), uint32_t(m.length + term.length)};
      }
      table.code[colour][run] = c;
    }
  return table;
}

const TRunCodeTable& runCodes() {
  static const TRunCodeTable table = buildRunCodes();
  return table;
}

// Writes codes least significant bit first. Each write stores the whole
// 64-bit word and moves on by the bytes completed, so the buffer needs 8
// bytes of slack past the coded line (kLineBufferSize leaves far more).
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  void put(uint32_t bits, uint32_t length) {
    acc_ |= uint64_t(bits) << used_;
    used_ += length;
    std::memcpy(out_ + pos_, &acc_, 8);
    pos_ += used_ >> 3;
    acc_ >>= used_ & ~7u;
    used_ &= 7;
  }
  void putRun(const TRunCodeTable& codes, int colour, int run) {
    while (run > kMaxCombinedRun) {  // longer than any page line; kept for safety
      put(codes.code[colour][kMaxCombinedRun].bits & 0xFFF, 12);
      run -= kMaxCombinedRun;
    }
    const TRunCode& c = codes.code[colour][run];
    put(c.bits, c.length);
  }
  // The open byte zero-filled, one zero byte (two when the codes end on a
  // byte boundary); returns the record length.
  size_t closeLine() {
    const size_t complete = pos_;
    if (used_) out_[pos_++] = uint8_t(acc_);
    out_[pos_++] = 0;
    if (!used_) out_[pos_++] = 0;
    return complete + 2;
  }

 private:
  uint8_t* out_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  uint32_t used_ = 0;
};

}  // namespace

size_t codeRasterLine(const uint8_t* raster, const TLineCoding& coding, uint8_t* out) {
  const TRunCodeTable& codes = runCodes();
  const int width = coding.pageWidth;
  const int margin = std::clamp(coding.leftMargin, 0, width);
  const int scale = coding.doubleWidth ? 2 : 1;
  BitWriter bits(out);
  bits.put(0x8000, 16);  // EOL with four fill bits: bytes 00 80

  // Runs end where a pixel differs from the one before it (the pixel before
  // the first is white). The raster is read 64 pixels at a time; each set bit
  // of `changes` ends a run. Only the first `span` raster pixels fit the line.
  const int span = (width - margin) / scale;
  int outStart = 0, colour = rcWhite;
  uint64_t previous = 0;  // the last pixel of the word before, in bit 0
  uint64_t same = 0;      // 64 pixels of that colour: no change among them
  for (int base = 0; base < span; base += 64) {
    uint64_t raw;
    std::memcpy(&raw, raster + base / 8, 8);
    if (raw == same) continue;
    const uint64_t word = __builtin_bswap64(raw);
    uint64_t changes = word ^ ((word >> 1) | (previous << 63));
    previous = word & 1;
    same = 0 - previous;
    if (span - base < 64) changes &= ~uint64_t(0) << (64 - (span - base));
    while (changes) {
      const int lead = std::countl_zero(changes);
      changes &= ~(uint64_t(1) << 63 >> lead);
      const int outEnd = margin + scale * (base + lead);
      bits.putRun(codes, colour, outEnd - outStart);
      outStart = outEnd;
      colour ^= 1;
    }
  }
  bits.putRun(codes, colour, width - outStart);  // the open run to the line's end
  return bits.closeLine();
}

size_t buildPageEndCodes(uint8_t* out) {
  static const uint8_t kPageEnd[12] = {0x00, 0x80, 0x00, 0x08, 0x80, 0x00,
                                       0x08, 0x80, 0x00, 0x08, 0x80, 0x00};
  std::memcpy(out, kPageEnd, sizeof kPageEnd);
  return sizeof kPageEnd;
}

}  // namespace qvx
