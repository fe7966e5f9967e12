#pragma once
// The B-tree of one tag of an index file: positions in key order, walks
// along the leaves, lookups, and changes that read and replace only the
// nodes on their path (a full node is split in two, an emptied one is
// unlinked). Interior keys are kept equal to the highest entry below them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xbase/CdxFile.h"

namespace qvx::xbase {

class CdxTree {
 public:
  CdxTree(CdxFile& file, size_t tag) : file_(file), tag_(tag) {}

  // A place in the tag's stored (ascending) order; invalid past either end.
  struct Position {
    std::shared_ptr<const CdxNode> leaf;
    size_t index = 0;
    bool valid() const { return leaf && index < leaf->size(); }
    uint32_t recno() const { return leaf->recnos[index]; }
    std::string_view key() const { return leaf->key(index); }
  };

  Position first();
  Position last();
  // The first entry not below (key, recno); key may be a prefix.
  Position lowerBound(std::string_view key, uint32_t recno);
  void next(Position& p) {
    if (p.valid() && ++p.index == p.leaf->size()) leaveLeaf(p, true);
  }
  void prior(Position& p) {
    if (!p.valid()) return;
    if (p.index > 0) --p.index;
    else leaveLeaf(p, false);
  }

  // Adds an entry; false when it is there already.
  bool insert(std::string_view key, uint32_t recno);
  // Removes an entry; false when it is not there.
  bool erase(std::string_view key, uint32_t recno);

  // Reads every node from the root down, checking the tree's shape (links,
  // levels, interior keys, order), and hands each entry in order to visit.
  // Nodes already in visited (of other tags) count as a problem too.
  void verify(const std::function<void(std::string_view key, uint32_t recno)>& visit, std::unordered_set<uint32_t>& visited,
              std::vector<std::string>& problems);

 private:
  using NodePtr = std::shared_ptr<const CdxNode>;
  struct Step {
    NodePtr node;
    size_t index;
  };
  using Path = std::vector<Step>;

  NodePtr root();
  NodePtr child(const CdxNode& parent, size_t i, size_t depth);
  NodePtr sibling(const CdxNode& from, bool right);
  [[noreturn]] void damaged(const std::string& what) const;
  // Moves p onto the next (or previous) entry past the leaf it is in.
  void leaveLeaf(Position& p, bool forward);
  void store(CdxNode node, Path& path, bool appended);
  void removeNode(CdxNode node, Path& path, bool lastRemoved);
  void raiseKeys(Path& path, const CdxNode& node);
  size_t splitPoint(const CdxNode& node, bool appended) const;

  CdxFile& file_;
  size_t tag_;
};

}  // namespace qvx::xbase
