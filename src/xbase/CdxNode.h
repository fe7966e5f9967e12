#pragma once
// One 512-byte node of a compound index B-tree, decoded. A node holds keys
// of the tag's fixed length in ascending order, each with a record number;
// an interior node also holds, for each key, the child node whose highest
// entry that key and record number are. Leaf nodes are stored compressed:
// each key without the prefix it shares with the key before it and without
// its trailing pad bytes, its record number and both counts bit-packed into
// a few bytes. Siblings on each level are linked left and right.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::xbase {

inline constexpr uint32_t kCdxPage = 512;
inline constexpr uint32_t kCdxNone = 0xFFFFFFFFu;  // no sibling

// The order of index entries: key bytes (a shorter key, such as a search
// prefix, before the longer keys it starts), then record number.
int compareEntry(std::string_view aKey, uint32_t aRecno, std::string_view bKey, uint32_t bRecno);

struct CdxNode {
  uint32_t offset = 0;
  bool leaf = true;
  bool root = false;
  uint32_t left = kCdxNone, right = kCdxNone;
  uint16_t keyLength = 0;
  std::string keys;                // size() * keyLength bytes
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes: one per key

  size_t size() const { return recnos.size(); }
  bool empty() const { return recnos.empty(); }
  std::string_view key(size_t i) const { return std::string_view(keys).substr(i * keyLength, keyLength); }
  // The first entry not below (key, recno); size() when there is none.
  size_t lowerBound(std::string_view key, uint32_t recno) const;
  void insert(size_t at, std::string_view key, uint32_t recno, uint32_t child = 0);
  void set(size_t at, std::string_view key, uint32_t recno);
  void erase(size_t at);
  // Moves the entries from at on into a new node of the same kind.
  CdxNode splitOff(size_t at);
};

// Decodes the 512 bytes of page (found at offset). pad is the byte that
// fills the end of the tag's keys. IndexDamagedError naming file for
// anything that is not a sound node (counts, bit fields, keys out of order).
CdxNode decodeCdxNode(const unsigned char* page, uint32_t offset, uint16_t keyLength, char pad, const std::string& file);
// Encodes node as 512 bytes; false when its entries do not fit. A leaf's
// record number fields are as wide as its highest record number needs, so
// a node that lost an entry always fits again.
bool encodeCdxNode(const CdxNode& node, char pad, std::string& page);
// Encodes the leaf entries from `from` on (keys: keyLength bytes each) into
// page until it is full, with their count; returns how many went in. Record
// numbers must not exceed recnoLimit. The caller sets the node's attributes
// and links.
size_t encodeLeafEntries(std::string_view keys, const uint32_t* recnos, size_t from, size_t count, uint16_t keyLength, char pad,
                         uint32_t recnoLimit, unsigned char* page);
// The most entries an interior node of this key length holds.
size_t cdxInteriorCapacity(uint16_t keyLength);

}  // namespace qvx::xbase
