/*
 * Walks and changes the B-tree of one tag, reading every node through the CdxFile page cache. A
 * walk goes down from the tag header's root and then along the leaf links; a Position is a leaf
 * and an index, and an empty Position means the walk ran off the end. insert and erase record the
 * way down as a Path of steps, edit a copy of the leaf and hand it back with put, after which
 * splits, emptied nodes and changed highest entries climb the Path. Each parent key must equal its
 * child's highest entry.
 */
#include "xbase/CdxTree.h"

#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

// Caps every descent, so child links that lead back up the tree end in an error rather than an
// endless walk.
constexpr size_t kMaxDepth = 32;

// Some writers link the ends of a level with 0 rather than -1.
uint32_t link(uint32_t offset) { return offset == 0 ? kCdxNone : offset; }

}  // namespace

void CdxTree::damaged(const std::string& what) const {
  throw IndexDamagedError("index " + fileName(file_.path()) + ", tag " + file_.tags()[tag_].name + ": " + what);
}

CdxTree::NodePtr CdxTree::root() { return file_.node(tag_, file_.tags()[tag_].root); }

CdxTree::NodePtr CdxTree::child(const CdxNode& parent, size_t i, size_t depth) {
  if (depth > kMaxDepth) damaged("the tree is too deep");
  return file_.node(tag_, parent.children[i]);
}

CdxTree::NodePtr CdxTree::sibling(const CdxNode& from, bool right) {
  uint32_t at = link(right ? from.right : from.left);
  return at == kCdxNone ? nullptr : file_.node(tag_, at);
}

// ---------------------------------------------------------------- positions

CdxTree::Position CdxTree::first() {
  // Goes down the leftmost children; an empty leaf, such as the root of an empty tag, hands over
  // to leaveLeaf, which may return an empty Position.
  NodePtr n = root();
  for (size_t depth = 1; !n->leaf; ++depth) n = child(*n, 0, depth);
  Position p{n, 0};
  if (n->empty()) leaveLeaf(p, true);
  return p;
}

CdxTree::Position CdxTree::last() {
  NodePtr n = root();
  for (size_t depth = 1; !n->leaf; ++depth) n = child(*n, n->size() - 1, depth);
  Position p{n, n->empty() ? 0 : n->size() - 1};
  if (n->empty()) leaveLeaf(p, false);
  return p;
}

CdxTree::Position CdxTree::lowerBound(std::string_view key, uint32_t recno) {
  NodePtr n = root();
  for (size_t depth = 1; !n->leaf; ++depth) {
    // Because each parent key is its child's highest entry, the first key not below the target
    // names the child holding it, and none means the target lies above every entry. Example:
    // parent keys B and D with target C give child 1.
    size_t i = n->lowerBound(key, recno);
    if (i == n->size()) return Position{};
    n = child(*n, i, depth);
  }
  Position p{n, n->lowerBound(key, recno)};
  // When every entry of the leaf lies below the target, the answer is the first entry of the next
  // non-empty leaf.
  if (p.index == n->size()) leaveLeaf(p, true);
  return p;
}

void CdxTree::leaveLeaf(Position& p, bool forward) {
  NodePtr at = p.leaf;
  // The entry left behind: the next one must lie beyond it, which also
  // stops a walk along leaves that are linked in a circle.
  std::string edgeKey;
  uint32_t edgeRecno = 0;
  bool haveEdge = !at->empty();
  if (haveEdge) {
    size_t e = forward ? at->size() - 1 : 0;
    edgeKey = at->key(e);
    edgeRecno = at->recnos[e];
  }
  std::unordered_set<uint32_t> emptyLeaves;
  for (;;) {
    NodePtr next = sibling(*at, forward);
    if (!next) {
      p = Position{};
      return;
    }
    if (!next->leaf) damaged("a leaf is linked to a node that is not a leaf");
    if (!next->empty()) {
      size_t e = forward ? 0 : next->size() - 1;
      int c = haveEdge ? compareEntry(next->key(e), next->recnos[e], edgeKey, edgeRecno) : (forward ? 1 : -1);
      if (forward ? c <= 0 : c >= 0) damaged("the leaves are out of order or linked in a circle");
      p = Position{next, e};
      return;
    }
    // Non-empty leaves in a loop fail the order check above, so only empty ones need remembering.
    if (!emptyLeaves.insert(next->offset).second) damaged("the leaves are linked in a circle");
    at = next;
  }
}

// ---------------------------------------------------------------- changes

bool CdxTree::insert(std::string_view key, uint32_t recno) {
  if (key.size() != file_.tags()[tag_].keyLength) throw XbaseError("a key of the wrong length for tag " + file_.tags()[tag_].name);
  Path path;
  NodePtr n = root();
  while (!n->leaf) {
    // An entry above the highest parent key goes into the rightmost child, and raiseKeys then
    // lifts the parent keys. Example: parent keys B and D, inserting E gives lowerBound 2, clamped
    // to 1.
    size_t i = std::min(n->lowerBound(key, recno), n->size() - 1);
    path.push_back({n, i});
    n = child(*n, i, path.size());
  }
  size_t at = n->lowerBound(key, recno);
  // The same key with the same record number changes nothing and returns false.
  if (at < n->size() && compareEntry(n->key(at), n->recnos[at], key, recno) == 0) return false;
  CdxNode changed = *n;
  changed.insert(at, key, recno);
  // at == size() marks an append at the leaf's end, which lets splitPoint fill nodes fully during
  // ascending loads.
  store(std::move(changed), path, at == n->size());
  return true;
}

bool CdxTree::erase(std::string_view key, uint32_t recno) {
  Path path;
  NodePtr n = root();
  while (!n->leaf) {
    size_t i = n->lowerBound(key, recno);
    if (i == n->size()) return false;
    path.push_back({n, i});
    n = child(*n, i, path.size());
  }
  size_t at = n->lowerBound(key, recno);
  if (at == n->size() || compareEntry(n->key(at), n->recnos[at], key, recno) != 0) return false;
  CdxNode changed = *n;
  changed.erase(at);
  removeNode(std::move(changed), path, at == n->size() - 1);
  return true;
}

// The parents' keys follow a node whose highest entry changed.
void CdxTree::raiseKeys(Path& path, const CdxNode& node) {
  if (node.empty()) return;
  std::string key(node.key(node.size() - 1));
  uint32_t recno = node.recnos.back();
  // Climbs from the nearest parent; a slot that is not its parent's last leaves the keys above
  // unchanged, so the climb stops there, as it does at a key already equal.
  for (size_t k = path.size(); k-- > 0;) {
    const Step& s = path[k];
    if (compareEntry(s.node->key(s.index), s.node->recnos[s.index], key, recno) == 0) return;
    CdxNode parent = *s.node;
    parent.set(s.index, key, recno);
    bool highest = s.index + 1 == parent.size();
    file_.put(tag_, std::move(parent));
    if (!highest) return;
  }
}

size_t CdxTree::splitPoint(const CdxNode& node, bool appended) const {
  size_t n = node.size();
  // Keys arriving in ascending order: keep the full node, start a new one.
  if (appended && n >= 2) return n - 1;
  for (size_t d = 0; d < n; ++d) {
    // Tries cuts outward from the middle, for 9 entries 4, 4, 5, 3, 6, 2 and so on, and takes the
    // first where both halves fit.
    for (size_t cut : {n / 2 + d, n / 2 - std::min(d, n / 2)}) {
      if (cut == 0 || cut >= n) continue;
      CdxNode left = node;
      CdxNode right = left.splitOff(cut);
      if (file_.fits(tag_, left) && file_.fits(tag_, right)) return cut;
    }
  }
  throw XbaseError("index " + fileName(file_.path()) + ": a node cannot be split");
}

// Puts a changed node back, splitting it in two when it no longer fits.
void CdxTree::store(CdxNode node, Path& path, bool appended) {
  if (file_.fits(tag_, node)) {
    raiseKeys(path, node);
    file_.put(tag_, std::move(node));
    return;
  }
  // Only an append at the rightmost node of its level counts as an ascending load; appends
  // elsewhere split by size.
  bool atRightEdge = appended && link(node.right) == kCdxNone;
  // splitOff leaves the new node at offset 0 with no links, so its page, its links and the old
  // right neighbour's left link are set here.
  CdxNode right = node.splitOff(splitPoint(node, atRightEdge));
  right.offset = file_.allocate();
  right.left = node.offset;
  right.right = link(node.right);
  if (right.right != kCdxNone) {
    CdxNode neighbour = *file_.node(tag_, right.right);
    neighbour.left = right.offset;
    file_.put(tag_, std::move(neighbour));
  }
  node.right = right.offset;
  node.root = false;
  std::string leftKey(node.key(node.size() - 1)), rightKey(right.key(right.size() - 1));
  uint32_t leftRecno = node.recnos.back(), rightRecno = right.recnos.back();
  uint32_t leftAt = node.offset, rightAt = right.offset;
  file_.put(tag_, std::move(node));
  file_.put(tag_, std::move(right));
  if (path.empty()) {  // the root was split: a new root above both halves
    CdxNode top;
    top.leaf = false;
    top.root = true;
    top.keyLength = file_.tags()[tag_].keyLength;
    top.offset = file_.allocate();
    top.insert(0, leftKey, leftRecno, leftAt);
    top.insert(1, rightKey, rightRecno, rightAt);
    uint32_t topAt = top.offset;
    file_.put(tag_, std::move(top));
    file_.setRoot(tag_, topAt);
    return;
  }
  Step up = path.back();
  path.pop_back();
  CdxNode parent = *up.node;
  // The slot that named the whole node now names the left half, and the right half's highest
  // entry, the old highest, goes after it.
  parent.set(up.index, leftKey, leftRecno);
  parent.insert(up.index + 1, rightKey, rightRecno, rightAt);
  // An append spreads upward only while the new entry is the parent's last, so right-edge splits
  // keep filling nodes at every level.
  bool parentAppended = atRightEdge && up.index + 2 == parent.size();
  // The recursive store splits the parent in turn if it overflows, or raises the keys above it if
  // it fits.
  store(std::move(parent), path, parentAppended);
}

// Puts a node back after an entry left it; an emptied node is unlinked and
// leaves its parent (an emptied root becomes an empty leaf).
void CdxTree::removeNode(CdxNode node, Path& path, bool lastRemoved) {
  if (!node.empty() || path.empty()) {
    if (node.empty() && !node.leaf) {
      node.leaf = true;
      node.children.clear();
    }
    if (lastRemoved) raiseKeys(path, node);
    file_.put(tag_, std::move(node));
    return;
  }
  if (link(node.left) != kCdxNone) {
    CdxNode l = *file_.node(tag_, node.left);
    l.right = link(node.right);
    file_.put(tag_, std::move(l));
  }
  if (link(node.right) != kCdxNone) {
    CdxNode r = *file_.node(tag_, node.right);
    r.left = link(node.left);
    file_.put(tag_, std::move(r));
  }
  Step up = path.back();
  path.pop_back();
  CdxNode parent = *up.node;
  // Whether the erased slot was the parent's last decides if the keys above must follow the
  // parent's new highest entry.
  bool highest = up.index + 1 == parent.size();
  parent.erase(up.index);
  removeNode(std::move(parent), path, highest);
}

// ---------------------------------------------------------------- checking

void CdxTree::verify(const std::function<void(std::string_view key, uint32_t recno)>& visit, std::unordered_set<uint32_t>& visited,
                     std::vector<std::string>& problems) {
  const std::string where = "index " + fileName(file_.path()) + ", tag " + file_.tags()[tag_].name + ": ";
  const size_t before = problems.size();
  auto problem = [&](const std::string& what) { problems.push_back(where + what); };
  struct Level {
    uint32_t offset = kCdxNone, right = kCdxNone;
  };
  std::vector<Level> levels;
  size_t leafDepth = 0;
  bool haveLeaf = false;
  NodePtr lastLeaf;  // holds the entry seen last, for the order check
  size_t lastIndex = 0;

  std::function<void(uint32_t, size_t, const CdxNode*, size_t)> check = [&](uint32_t offset, size_t depth, const CdxNode* parent,
                                                                            size_t slot) {
    // Stops checking after more than ten new problems, keeping the report of a badly damaged tree
    // short.
    if (problems.size() - before > 10) return;
    if (depth > kMaxDepth) return problem("the tree is too deep");
    // visited comes from the caller, so offsets recorded by earlier calls also count as reached
    // twice.
    if (!visited.insert(offset).second) return problem("the node at " + std::to_string(offset) + " is reached twice");
    NodePtr n = file_.node(tag_, offset);
    if (n->root != (depth == 0)) problem("the node at " + std::to_string(offset) + " carries a wrong root mark");
    if (levels.size() <= depth) levels.resize(depth + 1);
    Level& level = levels[depth];
    // Nodes of a depth are met left to right, so each must link left to the node met before it at
    // that depth, which must have linked right to it; the first at a depth links to none.
    if (link(n->left) != level.offset || level.right != (level.offset == kCdxNone ? kCdxNone : offset))
      problem("the node at " + std::to_string(offset) + " is not linked to its neighbours");
    level = Level{offset, link(n->right)};
    if (n->empty() && depth > 0) problem("the node at " + std::to_string(offset) + " is empty");
    if (parent && !n->empty() &&
        compareEntry(n->key(n->size() - 1), n->recnos.back(), parent->key(slot), parent->recnos[slot]) != 0)
      problem("the node at " + std::to_string(offset) + " does not end with its parent's key");
    if (!n->leaf) {
      for (size_t i = 0; i < n->size(); ++i) check(n->children[i], depth + 1, n.get(), i);
      return;
    }
    if (haveLeaf && leafDepth != depth) problem("leaves lie at different depths");
    haveLeaf = true;
    leafDepth = depth;
    for (size_t i = 0; i < n->size(); ++i) {
      // Entries must rise strictly across all leaves in walk order; at the first that does not,
      // the rest of this leaf is skipped without calling visit.
      if (lastLeaf && compareEntry(lastLeaf->key(lastIndex), lastLeaf->recnos[lastIndex], n->key(i), n->recnos[i]) >= 0)
        return problem("keys are out of order");
      lastLeaf = n;
      lastIndex = i;
      visit(n->key(i), n->recnos[i]);
    }
  };
  try {
    // An XbaseError thrown during the walk becomes one more problem and ends the check.
    check(file_.tags()[tag_].root, 0, nullptr, 0);
    for (const Level& level : levels)
      if (level.right != kCdxNone) problem("the last node of a level links on to " + std::to_string(level.right));
  } catch (const XbaseError& e) {
    problems.push_back(e.what());
  }
}

}  // namespace qvx::xbase
