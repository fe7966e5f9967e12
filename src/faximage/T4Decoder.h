#pragma once
// Decoding a page's Modified Huffman bit stream into raster lines. Codes
// before the first EOL are ignored; at each EOL a line of exactly 216 or 256
// whole bytes (1728 or 2048 pixels, a few extra bits ignored) is given out,
// any other is dropped; three EOLs in a row end the page; a code not in the
// tables counts as bad and 1 bits are skipped up to the next 0.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "faximage/DecodeTrees.h"

namespace qvx {

constexpr int kDecodeLineBytes = 512;

class TT4Decoder {
 public:
  // Receives each complete line: leftmost pixel in bit 0x80, 1 = black.
  using LineSink = std::function<void(const uint8_t* line, int bytes)>;

  TT4Decoder();
  void startPage();
  // Goes on decoding the page's stream `data` (`size` bytes in all) up to
  // byte `to` (a code that starts before `to` may end after it); returns
  // the byte position reached. Stops early, at a byte boundary, once the
  // page has ended.
  size_t decode(const uint8_t* data, size_t size, size_t to, const LineSink& sink);
  // The data ended before the page's end codes: gives out the line being
  // decoded when it is complete (it had no EOL after it).
  void endOfData(const LineSink& sink);
  bool pageEnded() const { return eolCount_ >= 3 && (bitPos_ & 7) == 0; }
  int linesDecoded() const { return lines_; }
  int badCodes() const { return badCodes_; }

 private:
  void runCode(int run, const LineSink& sink);
  void eolCode(const LineSink& sink);
  void closeLine(int& linePos, const LineSink& sink);
  void deadEnd();

  const TDecodeTables& tables_;
  uint8_t line_[kDecodeLineBytes + 16];
  int linePos_ = 0;  // in bits
  bool inked_ = false;  // black pixels set since the line was cleared
  int colour_ = 0;
  int node_ = 0;
  bool skipOnes_ = false;
  bool beforeFirstEol_ = true;
  int eolCount_ = 0;
  int lines_ = 0;
  int badCodes_ = 0;
  size_t bitPos_ = 0;
  int zeroLoopNode_[2] = {0, 0};  // the node eleven 0 bits lead to
};

}  // namespace qvx
