#include "faximage/T4Decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "faximage/ApfFormat.h"

namespace qvx {
namespace {

// The next 13 bits of the stream at bit position pos, first bit in bit 0.
inline uint32_t peek13(const uint8_t* data, size_t size, size_t pos) {
  const size_t byte = pos >> 3;
  uint32_t v = data[byte];
  if (byte + 1 < size) v |= uint32_t(data[byte + 1]) << 8;
  if (byte + 2 < size) v |= uint32_t(data[byte + 2]) << 16;
  return (v >> (pos & 7)) & 0x1FFF;
}

// Sets `count` pixels black from pixel `from` on: the partial bytes at both
// ends through masks, the whole bytes between with word stores.
inline void setBits(uint8_t* line, int from, int count) {
  if (count <= 0) return;
  const int last = from + count - 1;
  uint8_t* first = line + (from >> 3);
  uint8_t* end = line + (last >> 3);
  const uint8_t head = uint8_t(0xFF >> (from & 7)), tail = uint8_t(0xFF << (7 - (last & 7)));
  if (first == end) {
    *first |= head & tail;
    return;
  }
  *first |= head;
  *end |= tail;
  uint8_t* p = first + 1;
  const size_t n = size_t(end - p);
  static const uint64_t ones = ~uint64_t(0);
  if (n >= 8) {
    for (size_t done = 0; done + 8 < n; done += 8) std::memcpy(p + done, &ones, 8);
    std::memcpy(p + n - 8, &ones, 8);
  } else if (n >= 4) {
    std::memcpy(p, &ones, 4);
    std::memcpy(p + n - 4, &ones, 4);
  } else if (n >= 2) {
    std::memcpy(p, &ones, 2);
    std::memcpy(p + n - 2, &ones, 2);
  } else if (n == 1) {
    *p = 0xFF;
  }
}

}  // namespace

TT4Decoder::TT4Decoder() : tables_(decodeTables()) {
  for (int colour = 0; colour < 2; ++colour) {
    int node = 0;
    for (int i = 0; i < 11 && node >= 0; ++i) node = tables_.tree[colour].nodes[node].child[0];
    zeroLoopNode_[colour] = std::max(node, 0);
  }
  startPage();
}

void TT4Decoder::startPage() {
  std::memset(line_, 0, sizeof line_);
  inked_ = false;
  linePos_ = 0;
  colour_ = 0;
  node_ = 0;
  skipOnes_ = false;
  beforeFirstEol_ = true;
  eolCount_ = 0;
  lines_ = 0;
  badCodes_ = 0;
  bitPos_ = 0;
}

void TT4Decoder::runCode(int run, const LineSink&) {
  eolCount_ = 0;
  if (beforeFirstEol_) return;
  const int bytePos = linePos_ >> 3;
  if (run / 8 + bytePos < kDecodeLineBytes) {
    if (colour_) {
      setBits(line_, linePos_, run);
      inked_ = true;
    }
    linePos_ += run;
  }
  if (run < 64) colour_ ^= 1;
}

// Gives out the line ended at bit `linePos` when it is 216 or 256 whole
// bytes long, and starts the next one.
inline void TT4Decoder::closeLine(int& linePos, const LineSink& sink) {
  if (linePos == 0) return;
  const int bytes = linePos >> 3;
  if (bytes == kNormalLineBytes || bytes == kWideLineBytes) {
    ++lines_;
    sink(line_, bytes);
  }
  if (inked_) std::memset(line_, 0, size_t(bytes) + 1);  // white lines left it clear
  inked_ = false;
  linePos = 0;
}

void TT4Decoder::endOfData(const LineSink& sink) {
  if (eolCount_ < 3) closeLine(linePos_, sink);
}

void TT4Decoder::eolCode(const LineSink& sink) {
  closeLine(linePos_, sink);
  colour_ = 0;  // every line starts white
  ++eolCount_;
  beforeFirstEol_ = false;
}

void TT4Decoder::deadEnd() {
  ++badCodes_;
  skipOnes_ = true;
}

size_t TT4Decoder::decode(const uint8_t* data, size_t size, size_t to, const LineSink& sink) {
  const size_t endBits = to * 8, totalBits = size * 8;
  const size_t fastLimit = size >= 8 ? size - 7 : 0;  // a 64-bit load at a byte below this fits
  size_t pos = bitPos_;
  while (pos < endBits) {
    if ((pos & 7) == 0 && eolCount_ >= 3) break;
    if (node_ == 0 && !skipOnes_ && eolCount_ < 3) {
      // Whole codes at once from the lookup table while a 64-bit load fits.
      // The hot state lives in locals here and goes back to the members
      // before anything else sees it.
      int colour = colour_, linePos = linePos_, eolCount = eolCount_;
      bool before = beforeFirstEol_;
      const TDecodeStep* steps = tables_.step[colour];
      const size_t limit = std::min(endBits, fastLimit * 8);
      while (pos < limit) {
        uint64_t window;
        std::memcpy(&window, data + (pos >> 3), 8);
        window >>= (pos & 7);  // at least 57 valid bits
        const TDecodeStep s = steps[window & 0x1FFF];
        if (s.kind == tnRun) {
          pos += s.bits;
          eolCount = 0;
          if (before) continue;
          if (s.run / 8 + (linePos >> 3) < kDecodeLineBytes) {
            if (colour) {
              setBits(line_, linePos, s.run);
              inked_ = true;
            }
            linePos += s.run;
          }
          if (s.run < 64) {
            colour ^= 1;
            steps = tables_.step[colour];
          }
          continue;
        }
        if ((window & 0x7FF) == 0) {
          // Eleven or more zero bits: fill, then EOL at the next 1 bit.
          const int zeros = window ? std::countr_zero(window) : 64;
          if (zeros >= 57) {  // the 1 is not in sight: let the tree go on
            pos += 11;
            node_ = zeroLoopNode_[colour];
            break;
          }
          pos += size_t(zeros) + 1;
          closeLine(linePos, sink);  // an EOL, as eolCode() on the locals
          colour = 0;
          ++eolCount;
          before = false;
          steps = tables_.step[0];
          if (eolCount >= 3) break;  // the rest of this byte goes bit by bit
          continue;
        }
        // Not a code of this colour (an EOL always starts with eleven zeros).
        pos += s.bits;
        if (s.kind == tnDeadEnd) deadEnd();
        else node_ = s.node;
        break;
      }
      colour_ = colour, linePos_ = linePos, eolCount_ = eolCount, beforeFirstEol_ = before;
      if (pos >= endBits || node_ != 0 || skipOnes_ || eolCount_ >= 3 || (pos >> 3) < fastLimit) continue;
      // Near the end of the data: one code through the bounded look.
      const TDecodeStep& s = tables_.step[colour_][peek13(data, size, pos)];
      if (pos + s.bits <= totalBits) {
        pos += s.bits;
        switch (s.kind) {
          case tnRun: runCode(s.run, sink); break;
          case tnEol: eolCode(sink); break;
          case tnDeadEnd: deadEnd(); break;
          case tnInner: node_ = s.node; break;
        }
        continue;
      }
    }
    // One bit through the tree.
    const int bit = (data[pos >> 3] >> (pos & 7)) & 1;
    ++pos;
    if (bit && skipOnes_) continue;
    if (!bit) skipOnes_ = false;
    const TDecodeTree& tree = tables_.tree[colour_];
    const int next = tree.nodes[node_].child[bit];
    if (next < 0) {
      node_ = 0;
      deadEnd();
      continue;
    }
    const TTreeNode& n = tree.nodes[next];
    switch (n.kind) {
      case tnInner: node_ = next; break;
      case tnRun: node_ = 0; runCode(n.run, sink); break;
      case tnEol: node_ = 0; eolCode(sink); break;
      case tnDeadEnd: node_ = 0; deadEnd(); break;
    }
  }
  bitPos_ = pos;
  return (pos + 7) / 8;
}

}  // namespace qvx
