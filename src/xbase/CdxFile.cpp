#include "xbase/CdxFile.h"

#include <algorithm>
#include <unordered_set>

#include "xbase/FileIo.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

constexpr uint32_t kPage = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kNodeHeader = 12;      // attributes, count, left, right
constexpr uint32_t kLeafHeader = 24;      // plus free space, masks and bit counts
constexpr uint32_t kLeafRoom = kPage - kLeafHeader;
constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptDirectory = 0x80;
constexpr uint16_t kDirectoryKeyLength = 10;
constexpr int kMaxDepth = 32;

int bitsFor(uint64_t value) {
  int bits = 0;
  while (value) ++bits, value >>= 1;
  return bits;
}

uint64_t shiftRight(uint64_t v, int bits) { return bits >= 64 ? 0 : v >> bits; }

const unsigned char* u(const std::string& s, size_t at) { return reinterpret_cast<const unsigned char*>(s.data()) + at; }

// ---------------------------------------------------------------- reading

class Reader {
 public:
  Reader(const std::filesystem::path& path, std::string bytes) : name_(fileName(path)), d_(std::move(bytes)) {}

  [[noreturn]] void damaged(const std::string& what) const { throw DamagedFileError("index " + name_ + ": " + what); }

  struct Header {
    uint32_t root = 0;
    uint16_t keyLength = 0;
    uint8_t options = 0;
    bool descending = false;
    std::string keyExpression, forExpression;
  };

  Header header(uint64_t off) const {
    if (off % kPage != 0 || off + kHeaderSize > d_.size()) damaged("a tag header lies outside the file");
    Header h;
    h.root = getLe32(u(d_, off));
    h.keyLength = getLe16(u(d_, off + 12));
    h.options = *u(d_, off + 14);
    h.descending = getLe16(u(d_, off + 502)) != 0;
    uint16_t forLength = getLe16(u(d_, off + 506));
    uint16_t keyLength = getLe16(u(d_, off + 510));
    if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) damaged("a tag has the impossible key length " + std::to_string(h.keyLength));
    if (keyLength > 512 || forLength > 512 - keyLength) damaged("a tag's expressions overflow its header");
    auto pool = [&](size_t at, size_t len) {
      std::string s = d_.substr(off + 512 + at, len);
      return s.substr(0, s.find('\0'));
    };
    h.keyExpression = pool(0, keyLength);
    h.forExpression = pool(keyLength, forLength);
    return h;
  }

  // Appends the entries below node to out in stored order.
  void walk(uint32_t node, uint16_t keyLength, char pad, int depth, std::vector<CdxEntry>& out) {
    if (depth > kMaxDepth) damaged("the tree is too deep");
    if (node % kPage != 0 || node < kHeaderSize || uint64_t{node} + kPage > d_.size()) damaged("a node pointer lies outside the file");
    if (!visited_.insert(node).second) damaged("a node is reached twice (the tree has a loop)");
    const unsigned char* p = u(d_, node);
    uint16_t attr = getLe16(p);
    uint16_t count = getLe16(p + 2);
    if (attr > 3) damaged("a node has unknown attributes " + std::to_string(attr));
    if (attr & kAttrLeaf) {
      readLeaf(p, count, keyLength, pad, out);
      return;
    }
    size_t entry = size_t{keyLength} + 8;
    if (count * entry > kPage - kNodeHeader) damaged("an interior node claims " + std::to_string(count) + " keys");
    for (uint16_t i = 0; i < count; ++i) {
      const unsigned char* e = p + kNodeHeader + i * entry;
      walk(getBe32(e + keyLength + 4), keyLength, pad, depth + 1, out);
    }
  }

  const std::string& bytes() const { return d_; }
  void resetVisited() { visited_.clear(); }

 private:
  void readLeaf(const unsigned char* p, uint16_t count, uint16_t keyLength, char pad, std::vector<CdxEntry>& out) {
    uint32_t recMask = getLe32(p + 14);
    uint8_t dupMask = p[18], trailMask = p[19];
    int recBits = p[20], dupBits = p[21];
    int bytes = p[23];
    if (bytes < 1 || bytes > 8 || recBits + dupBits + p[22] > bytes * 8) damaged("a leaf node has impossible bit counts");
    if (size_t{count} * bytes > kLeafRoom) damaged("a leaf node claims " + std::to_string(count) + " keys");
    size_t dataEnd = kPage;
    size_t infoEnd = kLeafHeader + size_t{count} * bytes;
    std::string prev(keyLength, pad);
    for (uint16_t i = 0; i < count; ++i) {
      uint64_t info = 0;
      for (int b = 0; b < bytes; ++b) info |= uint64_t{p[kLeafHeader + i * bytes + b]} << (8 * b);
      uint32_t recno = static_cast<uint32_t>(info & recMask);
      uint32_t dup = static_cast<uint32_t>(shiftRight(info, recBits) & dupMask);
      uint32_t trail = static_cast<uint32_t>(shiftRight(info, recBits + dupBits) & trailMask);
      if (dup + trail > keyLength) damaged("a leaf key is longer than the key length");
      size_t len = keyLength - dup - trail;
      if (dataEnd < infoEnd + len) damaged("a leaf node's keys overlap its entries");
      dataEnd -= len;
      std::string key = prev.substr(0, dup);
      key.append(reinterpret_cast<const char*>(p) + dataEnd, len);
      key.append(trail, pad);
      out.push_back({key, recno});
      prev = std::move(key);
    }
  }

  std::string name_;
  std::string d_;
  std::unordered_set<uint32_t> visited_;
};

// ---------------------------------------------------------------- writing

struct NodeRef {
  const std::string* key;
  uint32_t recno;
  uint32_t offset;
};

class TreeWriter {
 public:
  TreeWriter(std::string& file, uint16_t keyLength, char pad) : f_(file), kl_(keyLength), pad_(pad) {}

  // Appends the nodes of a tree over entries (ascending); returns the root offset.
  uint32_t write(const std::vector<const CdxEntry*>& entries) {
    uint32_t maxRecno = 0;
    for (const CdxEntry* e : entries) maxRecno = std::max(maxRecno, e->recno);
    dupBits_ = bitsFor(kl_);
    int total = std::max(bitsFor(maxRecno), 8) + 2 * dupBits_;
    bytes_ = (total + 7) / 8;
    recBits_ = bytes_ * 8 - 2 * dupBits_;

    // Split into leaves.
    std::vector<std::pair<size_t, size_t>> leaves;
    size_t start = 0, used = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      size_t cost = bytes_ + dataLength(entries, i, i == start);
      if (i > start && used + cost > kLeafRoom) {
        leaves.push_back({start, i});
        start = i;
        cost = bytes_ + dataLength(entries, i, true);
        used = 0;
      }
      used += cost;
    }
    leaves.push_back({start, entries.size()});

    std::vector<NodeRef> level;
    uint32_t first = static_cast<uint32_t>(f_.size());
    for (size_t n = 0; n < leaves.size(); ++n) {
      uint32_t at = first + static_cast<uint32_t>(n) * kPage;
      bool only = leaves.size() == 1;
      writeLeaf(entries, leaves[n].first, leaves[n].second, only,
                n == 0 ? -1 : static_cast<int64_t>(at - kPage), n + 1 == leaves.size() ? -1 : static_cast<int64_t>(at + kPage));
      if (leaves[n].second > leaves[n].first) {
        const CdxEntry* last = entries[leaves[n].second - 1];
        level.push_back({&last->key, last->recno, at});
      } else {
        level.push_back({nullptr, 0, at});
      }
    }
    while (level.size() > 1) level = writeInterior(level);
    return level.front().offset;
  }

 private:
  size_t trailOf(const std::string& key) const {
    size_t t = 0;
    while (t < key.size() && key[key.size() - 1 - t] == pad_) ++t;
    return t;
  }
  size_t dupOf(const std::vector<const CdxEntry*>& e, size_t i, bool firstInNode, size_t trail) const {
    if (firstInNode) return 0;
    const std::string& a = e[i - 1]->key;
    const std::string& b = e[i]->key;
    size_t d = 0;
    while (d < kl_ && a[d] == b[d]) ++d;
    return std::min(d, kl_ - trail);
  }
  size_t dataLength(const std::vector<const CdxEntry*>& e, size_t i, bool firstInNode) const {
    size_t trail = trailOf(e[i]->key);
    return kl_ - trail - dupOf(e, i, firstInNode, trail);
  }

  void writeLeaf(const std::vector<const CdxEntry*>& e, size_t from, size_t to, bool root, int64_t left, int64_t right) {
    std::string node(kPage, '\0');
    auto* p = reinterpret_cast<unsigned char*>(node.data());
    putLe16(p, static_cast<uint16_t>(kAttrLeaf | (root ? kAttrRoot : 0)));
    putLe16(p + 2, static_cast<uint16_t>(to - from));
    putLe32(p + 4, static_cast<uint32_t>(left));
    putLe32(p + 8, static_cast<uint32_t>(right));
    putLe32(p + 14, static_cast<uint32_t>((uint64_t{1} << recBits_) - 1));
    p[18] = static_cast<unsigned char>((1 << dupBits_) - 1);
    p[19] = static_cast<unsigned char>((1 << dupBits_) - 1);
    p[20] = static_cast<unsigned char>(recBits_);
    p[21] = static_cast<unsigned char>(dupBits_);
    p[22] = static_cast<unsigned char>(dupBits_);
    p[23] = static_cast<unsigned char>(bytes_);
    size_t dataEnd = kPage;
    for (size_t i = from; i < to; ++i) {
      size_t trail = trailOf(e[i]->key);
      size_t dup = dupOf(e, i, i == from, trail);
      size_t len = kl_ - trail - dup;
      dataEnd -= len;
      std::copy(e[i]->key.begin() + static_cast<long>(dup), e[i]->key.begin() + static_cast<long>(dup + len), node.begin() + static_cast<long>(dataEnd));
      uint64_t info = e[i]->recno | (uint64_t{dup} << recBits_) | (uint64_t{trail} << (recBits_ + dupBits_));
      for (int b = 0; b < bytes_; ++b) p[kLeafHeader + (i - from) * bytes_ + b] = static_cast<unsigned char>(info >> (8 * b));
    }
    putLe16(p + 12, static_cast<uint16_t>(dataEnd - kLeafHeader - (to - from) * bytes_));
    f_ += node;
  }

  std::vector<NodeRef> writeInterior(const std::vector<NodeRef>& children) {
    size_t per = (kPage - kNodeHeader) / (size_t{kl_} + 8);
    size_t nodes = (children.size() + per - 1) / per;
    std::vector<NodeRef> up;
    uint32_t first = static_cast<uint32_t>(f_.size());
    size_t from = 0;
    for (size_t n = 0; n < nodes; ++n) {
      size_t to = from + (children.size() - from) / (nodes - n);  // spread evenly
      uint32_t at = first + static_cast<uint32_t>(n) * kPage;
      std::string node(kPage, '\0');
      auto* p = reinterpret_cast<unsigned char*>(node.data());
      putLe16(p, nodes == 1 ? kAttrRoot : 0);
      putLe16(p + 2, static_cast<uint16_t>(to - from));
      putLe32(p + 4, n == 0 ? 0xFFFFFFFFu : at - kPage);
      putLe32(p + 8, n + 1 == nodes ? 0xFFFFFFFFu : at + kPage);
      for (size_t i = from; i < to; ++i) {
        unsigned char* e = p + kNodeHeader + (i - from) * (kl_ + 8);
        std::string key = children[i].key ? *children[i].key : std::string(kl_, pad_);
        std::copy(key.begin(), key.end(), e);
        putBe32(e + kl_, children[i].recno);
        putBe32(e + kl_ + 4, children[i].offset);
      }
      f_ += node;
      up.push_back({children[to - 1].key, children[to - 1].recno, at});
      from = to;
    }
    return up;
  }

  std::string& f_;
  size_t kl_;
  char pad_;
  int dupBits_ = 0, recBits_ = 0, bytes_ = 0;
};

std::string tagHeader(uint32_t root, uint16_t keyLength, uint8_t options, bool descending, const std::string& keyExpr,
                      const std::string& forExpr) {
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
  putLe16(p + 508, 0);
  putLe16(p + 510, keyLen);
  std::copy(keyExpr.begin(), keyExpr.end(), h.begin() + 512);
  std::copy(forExpr.begin(), forExpr.end(), h.begin() + 512 + keyLen);
  return h;
}

}  // namespace

std::vector<CdxTagData> readCdx(const std::filesystem::path& path,
                                const std::function<char(const std::string& keyExpression)>& padFor) {
  File in(path, "r");
  uint64_t size = in.size();
  Reader r(path, size ? in.readAt(0, static_cast<size_t>(size)) : std::string());
  if (size < kHeaderSize + kPage) r.damaged("the file is too short (" + std::to_string(size) + " bytes)");
  Reader::Header dir = r.header(0);
  if (!(dir.options & kOptCompound)) r.damaged("it is not a compound index");
  std::vector<CdxEntry> names;
  r.walk(dir.root, dir.keyLength, ' ', 0, names);
  std::vector<CdxTagData> tags;
  for (const CdxEntry& n : names) {
    CdxTagData tag;
    tag.name = n.key.substr(0, n.key.find_last_not_of(' ') + 1);
    tag.name = tag.name.substr(0, tag.name.find('\0'));
    Reader::Header h = r.header(n.recno);
    if (h.keyExpression.empty()) r.damaged("tag " + tag.name + " has no key expression");
    tag.keyExpression = h.keyExpression;
    tag.forExpression = h.forExpression;
    tag.descending = h.descending;
    tag.keyLength = h.keyLength;
    tag.padByte = padFor(h.keyExpression);
    std::vector<CdxEntry> entries;
    r.walk(h.root, h.keyLength, tag.padByte, 0, entries);
    for (size_t i = 1; i < entries.size(); ++i)
      if (!(entries[i - 1] < entries[i])) r.damaged("the keys of tag " + tag.name + " are out of order");
    tag.entries.insert(entries.begin(), entries.end());
    tags.push_back(std::move(tag));
  }
  return tags;
}

void writeCdx(const std::filesystem::path& path, const std::vector<const CdxTagData*>& tags, bool durable) {
  std::string file(kHeaderSize, '\0');
  std::vector<CdxEntry> directory;
  for (const CdxTagData* tag : tags) {
    std::vector<const CdxEntry*> entries;
    entries.reserve(tag->entries.size());
    for (const CdxEntry& e : tag->entries) entries.push_back(&e);
    uint32_t headerAt = static_cast<uint32_t>(file.size());
    file.append(kHeaderSize, '\0');
    uint32_t root = TreeWriter(file, tag->keyLength, tag->padByte).write(entries);
    uint8_t options = kOptCompact | kOptCompound | (tag->forExpression.empty() ? 0 : kOptFor);
    file.replace(headerAt, kHeaderSize, tagHeader(root, tag->keyLength, options, tag->descending, tag->keyExpression, tag->forExpression));
    std::string name = tag->name;
    name.resize(kDirectoryKeyLength, ' ');
    directory.push_back({name, headerAt});
  }
  std::sort(directory.begin(), directory.end());
  std::vector<const CdxEntry*> dirEntries;
  for (const CdxEntry& e : directory) dirEntries.push_back(&e);
  uint32_t dirRoot = TreeWriter(file, kDirectoryKeyLength, ' ').write(dirEntries);
  file.replace(0, kHeaderSize, tagHeader(dirRoot, kDirectoryKeyLength, kOptCompact | kOptCompound | kOptDirectory, false, "", ""));
  File out(path, "replace");
  out.writeAt(0, file);
  if (durable) out.sync();
}

}  // namespace qvx::xbase
