/*
 * Builds a binary tree for white runs and one for black runs from the T.4 code bit strings. It
 * then records, for every 13-bit window, where a walk from the root ends, so one table look-up
 * decodes a code. decodeTables builds both once, on its first call, through a function-local
 * static.
 */
#include "faximage/DecodeTrees.h"

#include <memory>
#include <string>

#include "faximage/T4Codes.h"

namespace qvx {
namespace {

struct TreeBuilder {
  TDecodeTree& tree;
  const std::vector<T4Code>& codes;

  // Numbers the children of `node` depth first, child 0 before child 1.
  void build(int node, std::string& path) {
    for (int b = 0; b < 2; ++b) {
      if (tree.nodeCount >= kMaxTreeNodes) return;  // children beyond stay unlinked
      const int child = tree.nodeCount++;
      tree.nodes[node].child[b] = int16_t(child);
      path.push_back(char('0' + b));
      TTreeNode& n = tree.nodes[child];
      n = TTreeNode{};
      n.kind = tnInner;
      for (const T4Code& c : codes)
        if (path == c.bits) {
          n.kind = c.run < 0 ? tnEol : tnRun;
          n.run = uint16_t(c.run < 0 ? 0 : c.run);
          break;
        }
      if (n.kind == tnInner) {
        // A path that still matches no code after 13 bits becomes a dead end instead of growing
        // further.
        if (int(path.size()) < kMaxTreeDepth) build(child, path);
        else n.kind = tnDeadEnd;
      }
      path.pop_back();
    }
  }
};

void buildTree(TDecodeTree& tree, TRunColour colour) {
  tree.nodeCount = 1;
  tree.nodes[0] = TTreeNode{};
  tree.nodes[0].kind = tnInner;
  std::string path;
  TreeBuilder{tree, t4Codes(colour)}.build(0, path);
  // Any run of eleven or more 0 bits followed by a 1 is one EOL (fill bits).
  int node = 0;
  // Follows eleven 0 children from the root; pointing that node's 0 child at itself lets any
  // further zeros loop there until a 1 completes the EOL.
  for (int i = 0; i < 11 && node >= 0; ++i) node = tree.nodes[node].child[0];
  if (node >= 0) tree.nodes[node].child[0] = int16_t(node);
}

TDecodeStep walk(const TDecodeTree& tree, uint32_t window) {
  int node = 0;
  for (int i = 0; i < kMaxTreeDepth; ++i) {
    // Bit i of the window is the i-th code bit; an all-zero window reaches the looping node and
    // returns tnInner with bits 13.
    const int next = tree.nodes[node].child[(window >> i) & 1];
    if (next < 0) return {0, 0, uint8_t(i + 1), tnDeadEnd};
    const TTreeNode& n = tree.nodes[next];
    if (n.kind != tnInner) return {n.run, uint16_t(next), uint8_t(i + 1), n.kind};
    node = next;
  }
  return {0, uint16_t(node), kMaxTreeDepth, tnInner};
}

std::unique_ptr<TDecodeTables> buildTables() {
  auto t = std::make_unique<TDecodeTables>();
  for (int colour = 0; colour < 2; ++colour) {
    buildTree(t->tree[colour], TRunColour(colour));
    for (uint32_t w = 0; w < (1u << kMaxTreeDepth); ++w) t->step[colour][w] = walk(t->tree[colour], w);
  }
  return t;
}

}  // namespace

const TDecodeTables& decodeTables() {
  static const std::unique_ptr<TDecodeTables> tables = buildTables();
  return *tables;
}

}  // namespace qvx
