/*
 * Builds, opens and changes a compound index file: a 1024-byte file header whose tree, the
 * directory, maps tag names to header offsets, and per tag a 1024-byte header above a tree of
 * fixed-size node pages. create and addTag write whole trees bottom-up with TreeBuilder from keys
 * ordered by CdxTagKeys::sort; the constructor walks the directory to list the tags. Later changes
 * pass through a cache of decoded nodes: put stores a node as dirty, begin, commit and rollback
 * bracket a change with before-images, and writePages or flush write dirty pages and tag roots.
 */
#include "xbase/CdxFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "xbase/CdxKey.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

constexpr uint32_t kHeaderSize = 1024;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptDirectory = 0x80;
constexpr uint16_t kDirectoryKeyLength = 10;
constexpr int kMaxDepth = 32;
// Decoded nodes kept in memory: enough for walking a tag of some 100,000
// short keys again without reading it again.
constexpr size_t kCacheBytes = 4u << 20;

// An estimate, not an exact size: the struct, 64 bytes of overhead, one byte per key byte and four
// per record number and child pointer. evict weighs the cache by these figures against
// kCacheBytes.
size_t footprint(const CdxNode& n) { return sizeof(CdxNode) + 64 + n.keys.capacity() + 4 * (n.recnos.capacity() + n.children.capacity()); }
// The mark of a change in progress, in bytes of the file header that other
// programs leave unused.
constexpr uint32_t kMarkOffset = 496;
constexpr char kMark[4] = {'Q', 'V', 'X', 'W'};

const unsigned char* u(const std::string& s, size_t at = 0) { return reinterpret_cast<const unsigned char*>(s.data()) + at; }

// Big-endian, so comparing two results orders them as memcmp orders their eight bytes; sort relies
// on this.
uint64_t be64(const unsigned char* p) { return uint64_t{getBe32(p)} << 32 | getBe32(p + 4); }

std::string headerBytes(uint32_t root, uint16_t keyLength, uint8_t options, bool descending, const std::string& keyExpr,
                        const std::string& forExpr) {
  // Zero-filled, so each expression copied into the pool at 512 keeps a terminating nul, which
  // keyLen and forLen count: a key expression NAME gives keyLen 5 and puts the FOR expression at
  // byte 517.
  std::string h(kHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  putLe32(p, root);
  putLe16(p + 12, keyLength);
  p[14] = options;
  p[15] = 1;
  putLe16(p + 502, descending ? 1 : 0);
  uint16_t keyLen = static_cast<uint16_t>(keyExpr.size() + 1);
  uint16_t forLen = static_cast<uint16_t>(forExpr.size() + 1);
  putLe16(p + 504, keyLen);  // where the FOR expression starts in the pool
  putLe16(p + 506, forLen);
  // The key expression starts at the pool's beginning; parseHeader reads only the lengths at 506
  // and 510 and takes the FOR expression from right after the key expression.
  putLe16(p + 508, 0);
  putLe16(p + 510, keyLen);
  std::copy(keyExpr.begin(), keyExpr.end(), h.begin() + 512);
  std::copy(forExpr.begin(), forExpr.end(), h.begin() + 512 + keyLen);
  return h;
}

std::string tagHeaderBytes(const CdxTagHeader& t) {
  uint8_t options = kOptCompact | kOptCompound | (t.forExpression.empty() ? 0 : kOptFor);
  return headerBytes(t.root, t.keyLength, options, t.descending, t.keyExpression, t.forExpression);
}

// Writes the nodes of a tree over sorted entries bottom-up: full leaves
// first, then each level of interior nodes above them, siblings linked.
class TreeBuilder {
 public:
  explicit TreeBuilder(const CdxTagKeys& k) : k_(k) {
    // The highest record number, passed to the leaf encoder for every leaf.
    for (uint32_t r : k.recnos) recnoLimit_ = std::max(recnoLimit_, r);
  }

  // Appends the pages to out, whose first byte lies at file offset base;
  // returns the root's offset.
  uint32_t write(std::string& out, uint32_t base) {
    const uint16_t kl = k_.tag.keyLength;
    // Though flagged interior, this single node is only a list: it gathers one entry per written
    // leaf (the leaf's highest key, its record number and its offset as child) and is the input of
    // the first parents() call.
    std::vector<CdxNode> level(1);  // each node of the level above the leaves gets its keys from here
    CdxNode& leaves = level.front();
    leaves.leaf = false;
    leaves.keyLength = kl;
    size_t firstLeaf = out.size();
    // Runs at least once even with no entries, so an empty tag still gets one empty leaf to serve
    // as its root.
    for (size_t from = 0; from < k_.size() || out.size() == firstLeaf;) {
      uint32_t at = base + static_cast<uint32_t>(out.size());
      size_t pageAt = out.size();
      out.append(kCdxPage, '\0');
      auto* p = reinterpret_cast<unsigned char*>(out.data() + pageAt);
      // Packs entries from `from` on until the page is full and returns how many it took; zero
      // with entries left means a single key cannot fit a page.
      size_t n = encodeLeafEntries(k_.keys, k_.recnos.data(), from, k_.size(), kl, k_.tag.pad, recnoLimit_, p);
      if (n == 0 && from < k_.size()) throw XbaseError("an index key does not fit a node");
      putLe16(p, 2);  // leaf
      // Leaves lie back to back, so the left sibling is the previous page and the right one the
      // next; the last leaf's right link is reset to kCdxNone after the loop.
      putLe32(p + 4, pageAt == firstLeaf ? kCdxNone : at - kCdxPage);
      putLe32(p + 8, at + kCdxPage);
      from += n;
      if (n) leaves.insert(leaves.size(), k_.key(from - 1), k_.recnos[from - 1], at);
      else leaves.insert(0, std::string(kl, k_.tag.pad), 0, at);  // the one empty leaf of an empty tag
    }
    putLe32(reinterpret_cast<unsigned char*>(out.data() + out.size() - kCdxPage + 8), kCdxNone);
    // One leaf is the whole tree: its type becomes 3, leaf and root, and its offset is the tag's
    // root.
    if (leaves.size() == 1) {
      putLe16(reinterpret_cast<unsigned char*>(out.data() + firstLeaf), 3);  // leaf and root
      return leaves.children.front();
    }
    // Interior levels: each node lists its children's highest entries.
    CdxNode children = std::move(leaves);
    for (;;) {
      std::vector<CdxNode> up = parents(children);
      uint32_t first = base + static_cast<uint32_t>(out.size());
      CdxNode next;
      next.leaf = false;
      next.keyLength = kl;
      for (size_t i = 0; i < up.size(); ++i) {
        CdxNode& n = up[i];
        // Offsets are fixed before encoding, so each encoded page appended below must take exactly
        // kCdxPage bytes for siblings to land where their links point.
        n.offset = first + static_cast<uint32_t>(i) * kCdxPage;
        n.root = up.size() == 1;
        n.left = i == 0 ? kCdxNone : n.offset - kCdxPage;
        n.right = i + 1 == up.size() ? kCdxNone : n.offset + kCdxPage;
        std::string page;
        encodeCdxNode(n, k_.tag.pad, page);
        out += page;
        next.insert(next.size(), n.key(n.size() - 1), n.recnos.back(), n.offset);
      }
      // Each level is smaller than the one below, until a single node remains, flagged root and
      // returned.
      if (up.size() == 1) return up.front().offset;
      children = std::move(next);
    }
  }

 private:
  // The interior nodes over the children listed in `children` (one entry
  // per child: its highest key and its offset), spread evenly.
  std::vector<CdxNode> parents(const CdxNode& children) const {
    size_t per = cdxInteriorCapacity(k_.tag.keyLength);
    // As few nodes as capacity allows, children spread evenly: 250 children at 100 per node give 3
    // nodes of 83, 83 and 84, the last taking the remainder.
    size_t count = (children.size() + per - 1) / per;
    std::vector<CdxNode> up;
    size_t from = 0;
    for (size_t n = 0; n < count; ++n) {
      size_t to = from + (children.size() - from) / (count - n);
      CdxNode node;
      node.leaf = false;
      node.keyLength = k_.tag.keyLength;
      for (size_t i = from; i < to; ++i) node.insert(node.size(), children.key(i), children.recnos[i], children.children[i]);
      up.push_back(std::move(node));
      from = to;
    }
    return up;
  }

  const CdxTagKeys& k_;
  uint32_t recnoLimit_ = 0;
};

struct RawHeader {
  uint32_t root = 0;
  uint16_t keyLength = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string keyExpression, forExpression;
};

}  // namespace

// ---------------------------------------------------------------- sorted keys

void CdxTagKeys::add(std::string_view key, uint32_t recno) {
  // Always copies keyLength bytes, so the key must be at least that long; directoryKeys pads names
  // for this.
  keys.append(key.data(), tag.keyLength);
  recnos.push_back(recno);
}

void CdxTagKeys::sort() {
  // Entries sorted by their first 16 key bytes as two numbers, which decide
  // most comparisons without touching the keys; the rest of the key and the
  // record number break ties.
  struct Entry {
    uint64_t head[2];
    uint32_t recno;
    uint32_t index;
  };
  const size_t kl = tag.keyLength;
  const char* base = keys.data();
  std::vector<Entry> order(size());
  for (uint32_t i = 0; i < order.size(); ++i) {
    unsigned char head[16] = {};
    std::memcpy(head, base + size_t{i} * kl, std::min<size_t>(kl, 16));
    // Keys shorter than 16 bytes are zero-padded only in head; as all keys of a tag share one
    // length, the padding never decides an order. Equal keys end in record-number order.
    order[i] = Entry{{be64(head), be64(head + 8)}, recnos[i], i};
  }
  std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    if (kl > 16) {
      int c = std::memcmp(base + size_t{a.index} * kl + 16, base + size_t{b.index} * kl + 16, kl - 16);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  std::string sortedKeys;
  sortedKeys.reserve(keys.size());
  std::vector<uint32_t> sortedRecnos;
  sortedRecnos.reserve(order.size());
  for (const Entry& e : order) {
    sortedKeys.append(base + size_t{e.index} * kl, kl);
    sortedRecnos.push_back(e.recno);
  }
  keys = std::move(sortedKeys);
  recnos = std::move(sortedRecnos);
}

// ---------------------------------------------------------------- writing a whole file

namespace {
CdxTagKeys directoryKeys(const std::vector<CdxTagHeader>& tags, uint16_t keyLength) {
  CdxTagKeys dir;
  dir.tag.keyLength = keyLength;
  for (const CdxTagHeader& t : tags) {
    std::string name = t.name;
    // Longer names are cut and shorter ones padded with spaces; the record-number field carries
    // the tag's header offset.
    name.resize(keyLength, ' ');
    dir.add(name, t.headerOffset);
  }
  dir.sort();
  return dir;
}
}  // namespace

void CdxFile::create(const std::filesystem::path& path, std::vector<CdxTagKeys>& tags, bool durable) {
  std::string file(kHeaderSize, '\0');
  std::vector<CdxTagHeader> headers;
  for (CdxTagKeys& k : tags) {
    // The file is assembled in memory: each tag's header slot is reserved at the current end, its
    // tree written after it with absolute offsets (base 0), then the slot filled once the root is
    // known. The caller's CdxTagKeys receive their header offsets and roots.
    k.tag.headerOffset = static_cast<uint32_t>(file.size());
    file.append(kHeaderSize, '\0');
    k.tag.root = TreeBuilder(k).write(file, 0);
    file.replace(k.tag.headerOffset, kHeaderSize, tagHeaderBytes(k.tag));
    headers.push_back(k.tag);
  }
  // The directory tree goes after every tag, and the file header takes its root.
  CdxTagKeys dir = directoryKeys(headers, kDirectoryKeyLength);
  uint32_t dirRoot = TreeBuilder(dir).write(file, 0);
  file.replace(0, kHeaderSize, headerBytes(dirRoot, kDirectoryKeyLength, kOptCompact | kOptCompound | kOptDirectory, false, "", ""));
  // The whole file goes out in one write; durable adds a sync.
  File out(path, "replace");
  out.writeAt(0, file);
  if (durable) out.sync();
}

// ---------------------------------------------------------------- opening

void CdxFile::damaged(const std::string& what) const { throw IndexDamagedError("index " + name_ + ": " + what); }

namespace {
RawHeader parseHeader(const std::string& h, const std::function<void(const std::string&)>& damaged) {
  RawHeader r;
  const unsigned char* p = u(h);
  r.root = getLe32(p);
  r.keyLength = getLe16(p + 12);
  r.options = p[14];
  r.descending = getLe16(p + 502) != 0;
  uint16_t forLength = getLe16(p + 506);
  uint16_t keyLength = getLe16(p + 510);
  // Each damaged() call throws, so a failed check ends parsing.
  if (r.keyLength == 0 || r.keyLength > kMaxKeyLength) damaged("a tag has the impossible key length " + std::to_string(r.keyLength));
  // The pool is the header's last 512 bytes; the key length is tested first so the FOR length is
  // compared against the room it leaves.
  if (keyLength > 512 || forLength > 512 - keyLength) damaged("a tag's expressions overflow its header");
  auto pool = [&](size_t at, size_t len) {
    std::string s = h.substr(512 + at, len);
    // An expression ends at its first nul, or at its stored length when there is none.
    return s.substr(0, s.find('\0'));
  };
  r.keyExpression = pool(0, keyLength);
  r.forExpression = pool(keyLength, forLength);
  return r;
}
}  // namespace

CdxFile::CdxFile(const std::filesystem::path& path) : file_(path, "rw"), name_(fileName(path)) {
  size_ = file_.size();
  if (size_ < kHeaderSize + kCdxPage) damaged("the file is too short (" + std::to_string(size_) + " bytes)");
  // Offsets must fit 32 bits. end_, where allocate hands out new pages, is the size rounded up to
  // a whole page, so a file ending mid-page gets its next page at the following boundary.
  if (size_ > 0xFFFFF000u) damaged("the file is too large");
  end_ = static_cast<uint32_t>((size_ + kCdxPage - 1) / kCdxPage * kCdxPage);
  auto fail = [this](const std::string& what) { damaged(what); };
  std::string head = file_.readAt(0, kHeaderSize);
  RawHeader dir = parseHeader(head, fail);
  if (!(dir.options & kOptCompound)) damaged("it is not a compound index");
  dirKeyLength_ = dir.keyLength;
  // A mark found here means an earlier change did not finish; foundMarked_ keeps that fact while
  // marked_ follows later setMark calls.
  foundMarked_ = marked_ = head.compare(kMarkOffset, sizeof kMark, kMark, sizeof kMark) == 0;

  // The directory: tag names and where their headers lie.
  std::vector<std::pair<std::string, uint32_t>> names;
  std::unordered_set<uint32_t> visited;
  // Depth-first over the directory; the depth limit and the visited set turn a cyclic or overly
  // deep tree into an IndexDamagedError instead of endless recursion.
  std::function<void(uint32_t, int)> walk = [&](uint32_t offset, int depth) {
    if (depth > kMaxDepth) damaged("the tag directory is too deep");
    if (offset % kCdxPage != 0 || offset < kHeaderSize || uint64_t{offset} + kCdxPage > size_) damaged("a node pointer lies outside the file");
    if (!visited.insert(offset).second) damaged("a node is reached twice (the tree has a loop)");
    std::string page = file_.readAt(offset, kCdxPage);
    CdxNode n = decodeCdxNode(u(page), offset, dir.keyLength, ' ', name_);
    for (size_t i = 0; i < n.size(); ++i) {
      // Directory leaves hold tag names as keys and header offsets in the record-number field.
      if (n.leaf) names.push_back({std::string(n.key(i)), n.recnos[i]});
      else walk(n.children[i], depth + 1);
    }
  };
  walk(dir.root, 0);
  for (const auto& [key, offset] : names) {
    CdxTagHeader t;
    // Trailing spaces and anything from the first nul are cut; an all-space name becomes empty
    // because npos + 1 is 0.
    t.name = key.substr(0, key.find_last_not_of(' ') + 1);
    t.name = t.name.substr(0, t.name.find('\0'));
    if (offset % kCdxPage != 0 || offset < kHeaderSize || uint64_t{offset} + kHeaderSize > size_) damaged("a tag header lies outside the file");
    RawHeader h = parseHeader(file_.readAt(offset, kHeaderSize), fail);
    if (h.keyExpression.empty()) damaged("tag " + t.name + " has no key expression");
    if (h.root % kCdxPage != 0 || h.root < kHeaderSize || uint64_t{h.root} + kCdxPage > size_)
      damaged("tag " + t.name + ": its root node lies outside the file");
    t.keyExpression = h.keyExpression;
    t.forExpression = h.forExpression;
    t.descending = h.descending;
    t.keyLength = h.keyLength;
    t.headerOffset = offset;
    t.root = h.root;
    tags_.push_back(std::move(t));
  }
  // Tags are numbered in file order, not directory order; the tag index taken by node, put and
  // setRoot refers to this order.
  std::sort(tags_.begin(), tags_.end(), [](const CdxTagHeader& a, const CdxTagHeader& b) { return a.headerOffset < b.headerOffset; });
}

// ---------------------------------------------------------------- the page cache

std::shared_ptr<const CdxNode> CdxFile::node(size_t tag, uint32_t offset) {
  auto it = pages_.find(offset);
  if (it != pages_.end()) {
    // A hit only refreshes the use stamp; the shared pointer keeps the node alive for the caller
    // even if it is later evicted.
    it->second.used = ++clock_;
    return it->second.node;
  }
  if (offset % kCdxPage != 0 || offset < kHeaderSize || uint64_t{offset} + kCdxPage > size_)
    damaged("tag " + tags_[tag].name + ": a node pointer lies outside the file");
  std::string page = file_.readAt(offset, kCdxPage);
  // Decoded with the tag's key length and pad; the page carries no encoded bytes because it
  // matches the file.
  auto n = std::make_shared<const CdxNode>(decodeCdxNode(u(page), offset, tags_[tag].keyLength, tags_[tag].pad, name_));
  insertPage(offset, Page{n, std::string(), ++clock_, footprint(*n)});
  evict();
  return n;
}

void CdxFile::insertPage(uint32_t offset, Page page) {
  auto it = pages_.find(offset);
  if (it != pages_.end()) cacheBytes_ -= it->second.bytesUsed;
  cacheBytes_ += page.bytesUsed;
  pages_[offset] = std::move(page);
}

void CdxFile::erasePage(uint32_t offset) {
  auto it = pages_.find(offset);
  if (it == pages_.end()) return;
  cacheBytes_ -= it->second.bytesUsed;
  pages_.erase(it);
}

void CdxFile::evict() {
  // Above the budget, the least recently used clean pages go until usage is at most three quarters
  // of it (3 MiB of 4 MiB), so the next reads do not each trigger a sweep. Dirty pages are never
  // dropped: their bytes exist nowhere else until written.
  if (cacheBytes_ <= kCacheBytes) return;
  std::vector<std::pair<uint64_t, uint32_t>> clean;
  for (const auto& [offset, page] : pages_)
    if (!dirty_.count(offset)) clean.push_back({page.used, offset});
  std::sort(clean.begin(), clean.end());
  for (size_t i = 0; i < clean.size() && cacheBytes_ > kCacheBytes * 3 / 4; ++i) erasePage(clean[i].second);
}

void CdxFile::dropCleanPages() {
  std::vector<uint32_t> clean;
  for (const auto& [offset, page] : pages_)
    if (!dirty_.count(offset)) clean.push_back(offset);
  for (uint32_t offset : clean) erasePage(offset);
}

// Encodes into scratch space only to learn whether the node fits a page; nothing is stored.
bool CdxFile::fits(size_t tag, const CdxNode& node) const {
  std::string page;
  return encodeCdxNode(node, tags_[tag].pad, page);
}

// ---------------------------------------------------------------- changes

void CdxFile::begin() {
  // Snapshots what rollback restores: the file end, the dirty set, the tag headers and the dirty
  // roots. Page before-images are gathered later by put.
  change_ = Change{true, end_, {}, dirty_, tags_, dirtyRoots_};
}

void CdxFile::put(size_t tag, CdxNode node) {
  std::string bytes;
  // Encoding comes first, so a node that does not fit throws before any state changes.
  if (!encodeCdxNode(node, tags_[tag].pad, bytes)) throw XbaseError("index " + name_ + ": a node does not fit its page");
  uint32_t at = node.offset;
  // Only the first put of an offset in a change records its before-image, so rollback returns to
  // the state at begin; nullopt means the page was not cached and is simply dropped, which also
  // discards pages allocated during the change.
  if (change_.active && !change_.before.count(at)) {
    auto it = pages_.find(at);
    change_.before[at] = it == pages_.end() ? std::nullopt : std::optional<Page>(it->second);
  }
  size_t used = footprint(node);
  insertPage(at, Page{std::make_shared<const CdxNode>(std::move(node)), std::move(bytes), ++clock_, used});
  dirty_.insert(at);
}

uint32_t CdxFile::allocate() {
  // Keeps two pages of headroom below the 32-bit limit. An allocated page exists only in memory
  // until put and writePages write it.
  if (end_ > 0xFFFFFFFFu - 2 * kCdxPage) throw XbaseError("index " + name_ + " is full");
  uint32_t at = end_;
  end_ += kCdxPage;
  return at;
}

void CdxFile::setRoot(size_t tag, uint32_t root) {
  tags_[tag].root = root;
  // The new root reaches the tag header only in writePages.
  dirtyRoots_.insert(tag);
}

// Drops the before-images; the changed pages stay dirty until written.
void CdxFile::commit() { change_ = Change{}; }

void CdxFile::rollback() {
  if (!change_.active) return;
  for (auto& [offset, page] : change_.before) {
    if (page) insertPage(offset, std::move(*page));
    else erasePage(offset);
  }
  dirty_ = std::move(change_.dirtyBefore);
  tags_ = std::move(change_.tagsBefore);
  dirtyRoots_ = std::move(change_.dirtyRootsBefore);
  end_ = change_.end;
  change_ = Change{};
}

void CdxFile::setMark(bool on) {
  static const char kClear[sizeof kMark] = {};
  // Four bytes at offset 496 of the file header, written at once rather than through the page
  // cache.
  file_.writeAt(kMarkOffset, on ? kMark : kClear, sizeof kMark);
  marked_ = on;
}

void CdxFile::markChanging() {
  // Written once, before the first write of a change.
  if (!marked_) setMark(true);
}

void CdxFile::writePages() {
  while (!dirty_.empty()) {
    uint32_t at = *dirty_.begin();
    // A page leaves the dirty set only after its write returns, so if a write throws, the rest
    // stay dirty. Its encoded bytes are freed but the decoded node stays cached for reading.
    file_.writeAt(at, pages_.at(at).bytes);
    size_ = std::max<uint64_t>(size_, uint64_t{at} + kCdxPage);
    pages_.at(at).bytes.clear();
    dirty_.erase(dirty_.begin());
  }
  while (!dirtyRoots_.empty()) {
    const CdxTagHeader& t = tags_[*dirtyRoots_.begin()];
    unsigned char b[4];
    putLe32(b, t.root);
    // The root occupies the first four bytes of a tag header, as headerBytes lays it out.
    file_.writeAt(t.headerOffset, b, 4);
    dirtyRoots_.erase(dirtyRoots_.begin());
  }
  // Pages just written are clean and may now be evicted.
  evict();
}

void CdxFile::flush() {
  writePages();
  // keepMark_ holds the mark while addTag is between its steps.
  if (marked_ && !keepMark_) setMark(false);
}

void CdxFile::writeDirectory(const std::vector<CdxTagHeader>& tags) {
  CdxTagKeys dir = directoryKeys(tags, dirKeyLength_);
  std::string out;
  // The new directory is appended at end_, leaving the old one's pages in place; the file header's
  // root is switched last, so until then it points to the old, complete directory.
  uint32_t root = TreeBuilder(dir).write(out, end_);
  file_.writeAt(end_, out);
  end_ += static_cast<uint32_t>(out.size());
  size_ = end_;
  unsigned char b[4];
  putLe32(b, root);
  file_.writeAt(0, b, 4);
}

void CdxFile::addTag(CdxTagKeys& keys, bool durable) {
  markChanging();
  // Pending node changes are written before the file grows.
  writePages();
  // Until the new tag is complete and listed, the mark must stay even if
  // a later write fails.
  keepMark_ = true;
  std::string out(kHeaderSize, '\0');
  // The header slot sits at end_ and the tree follows it, built with end_ as base so its offsets
  // are absolute.
  keys.tag.headerOffset = end_;
  keys.tag.root = TreeBuilder(keys).write(out, end_);
  out.replace(0, kHeaderSize, tagHeaderBytes(keys.tag));
  file_.writeAt(end_, out);
  end_ += static_cast<uint32_t>(out.size());
  size_ = end_;
  std::vector<CdxTagHeader> tags;
  // A tag of the same name is replaced; the new tag goes last, matching its highest header offset,
  // and tags after a replaced one move down one index.
  for (const CdxTagHeader& t : tags_)
    if (t.name != keys.tag.name) tags.push_back(t);
  tags.push_back(keys.tag);
  writeDirectory(tags);
  if (durable) file_.sync();
  // tags_ changes only after the directory is written, so a throw before this leaves the open tags
  // as they were and keepMark_ set, which keeps flush from clearing the mark.
  tags_ = std::move(tags);
  keepMark_ = false;
  setMark(false);
}

}  // namespace qvx::xbase
