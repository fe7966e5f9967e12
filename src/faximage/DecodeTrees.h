#pragma once
// The unpacker's two decoding trees (white and black), built from the T.4
// tables bit by bit, and lookup tables derived from them so a whole code is
// decoded with one look at the next 13 bits. Both give the same result.
#include <cstdint>

namespace qvx {

constexpr int kMaxTreeNodes = 306;
constexpr int kMaxTreeDepth = 13;

enum TTreeNodeKind : uint8_t { tnInner, tnRun, tnEol, tnDeadEnd };

struct TTreeNode {
  TTreeNodeKind kind = tnDeadEnd;
  uint16_t run = 0;          // tnRun: run length
  int16_t child[2] = {-1, -1};  // -1: not linked (a dead end)
};

struct TDecodeTree {
  TTreeNode nodes[kMaxTreeNodes];
  int nodeCount = 0;
};

// One look-up result: walking the tree from the root over the next 13 bits
// (first bit in bit 0) ends in `kind` after `bits` bits; tnInner means the
// walk is still inside the tree at `node` (a long run of fill zeros).
struct TDecodeStep {
  uint16_t run;
  uint16_t node;
  uint8_t bits;
  TTreeNodeKind kind;
};

struct TDecodeTables {
  TDecodeTree tree[2];               // [colour]
  TDecodeStep step[2][1 << kMaxTreeDepth];
};

// Built once, on first use.
const TDecodeTables& decodeTables();

}  // namespace qvx
