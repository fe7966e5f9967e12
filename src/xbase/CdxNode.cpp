/*
 * Converts between 512-byte index pages and CdxNode, and edits decoded nodes in memory. Interior
 * pages hold a 12-byte header and then fixed entries of key, big-endian record number and
 * big-endian child offset. Leaf pages hold a 24-byte header, then little-endian info entries
 * packing record number, shared-prefix count and trailing-pad count, while the stored key bytes
 * are laid from the page end downwards in the same order. Decoding checks counts, bit fields and
 * order, and throws IndexDamagedError on any failure.
 */
#include "xbase/CdxNode.h"

#include <algorithm>

#include "common/ByteOrder.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

constexpr uint32_t kNodeHeader = 12;  // attributes, count, left, right
constexpr uint32_t kLeafHeader = 24;  // plus free space, masks and bit counts
constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

int bitsFor(uint64_t value) {
  int bits = 0;
  while (value) ++bits, value >>= 1;
  return bits;
}

// Shifting a 64-bit value by 64 or more is undefined in C++, and the bit counts read from a page
// can add up to 64.
uint64_t shiftRight(uint64_t v, int bits) { return bits >= 64 ? 0 : v >> bits; }

[[noreturn]] void damaged(const std::string& file, uint32_t offset, const std::string& what) {
  throw IndexDamagedError("index " + file + ": the node at " + std::to_string(offset) + " " + what);
}

size_t trailOf(std::string_view key, char pad) {
  size_t t = 0;
  while (t < key.size() && key[key.size() - 1 - t] == pad) ++t;
  return t;
}

}  // namespace

size_t encodeLeafEntries(std::string_view keys, const uint32_t* recnos, size_t from, size_t count, uint16_t keyLength, char pad,
                         uint32_t recnoLimit, unsigned char* p) {
  // Worked sizes: key length 10 gives 4 bits each for the prefix and trailing counts; highest
  // record number 1000 needs 10 bits, so 10 + 8 rounds up to 3 bytes per entry and the record
  // number gets the 16 bits left over.
  int dupBits = bitsFor(keyLength);
  size_t bytes = static_cast<size_t>((std::max(bitsFor(recnoLimit), 8) + 2 * dupBits + 7) / 8);
  int recBits = static_cast<int>(bytes) * 8 - 2 * dupBits;
  size_t dataEnd = kCdxPage;
  size_t n = 0;
  for (size_t i = from; i < count; ++i, ++n) {
    std::string_view k = keys.substr(i * keyLength, keyLength);
    // The first entry of a page shares no prefix, and the shared part is capped so it never
    // overlaps the trailing pad, keeping dup + trail within the key length. Example: "ABD  " after
    // "ABC  " (pad blank) stores only "D", with dup 2 and trail 2.
    size_t trail = trailOf(k, pad), dup = 0;
    if (i > from) {
      std::string_view prev = keys.substr((i - 1) * keyLength, keyLength);
      while (dup < k.size() && prev[dup] == k[dup]) ++dup;
      dup = std::min(dup, k.size() - trail);
    }
    size_t len = k.size() - trail - dup;
    // Stops when the next info entry, growing up from byte 24, would meet the key bytes growing
    // down from the page end.
    if (dataEnd < kLeafHeader + (n + 1) * bytes + len) break;
    dataEnd -= len;
    std::copy(k.begin() + static_cast<long>(dup), k.begin() + static_cast<long>(dup + len), p + dataEnd);
    uint64_t info = recnos[i] | (uint64_t{dup} << recBits) | (uint64_t{trail} << (recBits + dupBits));
    for (size_t b = 0; b < bytes; ++b) p[kLeafHeader + n * bytes + b] = static_cast<unsigned char>(info >> (8 * b));
  }
  putLe16(p + 2, static_cast<uint16_t>(n));
  // Free space is what lies between the last info entry and the lowest key byte.
  putLe16(p + 12, static_cast<uint16_t>(dataEnd - kLeafHeader - n * bytes));
  // A 32-bit record field would overflow the shift, so its mask is written as all ones.
  putLe32(p + 14, static_cast<uint32_t>(recBits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << recBits) - 1));
  p[18] = static_cast<unsigned char>((1 << dupBits) - 1);
  p[19] = static_cast<unsigned char>((1 << dupBits) - 1);
  p[20] = static_cast<unsigned char>(recBits);
  p[21] = static_cast<unsigned char>(dupBits);
  p[22] = static_cast<unsigned char>(dupBits);
  p[23] = static_cast<unsigned char>(bytes);
  return n;
}

namespace {

void decodeLeaf(const unsigned char* p, size_t count, CdxNode& n, char pad, const std::string& file) {
  // The widths come from the page's own header rather than from the key length, so a page packed
  // with other widths decodes too.
  uint32_t recMask = getLe32(p + 14);
  uint8_t dupMask = p[18], trailMask = p[19];
  int recBits = p[20], dupBits = p[21];
  size_t bytes = p[23];
  if (bytes < 1 || bytes > 8 || recBits + dupBits + p[22] > static_cast<int>(bytes) * 8) damaged(file, n.offset, "has impossible bit counts");
  if (count * bytes > kCdxPage - kLeafHeader) damaged(file, n.offset, "claims " + std::to_string(count) + " keys");
  size_t kl = n.keyLength;
  // Filling with pad first supplies the trailing bytes that no entry stores.
  n.keys.assign(count * kl, pad);
  n.recnos.resize(count);
  size_t dataEnd = kCdxPage;
  size_t infoEnd = kLeafHeader + count * bytes;
  for (size_t i = 0; i < count; ++i) {
    uint64_t info = 0;
    for (size_t b = 0; b < bytes; ++b) info |= uint64_t{p[kLeafHeader + i * bytes + b]} << (8 * b);
    n.recnos[i] = static_cast<uint32_t>(info & recMask);
    size_t dup = static_cast<size_t>(shiftRight(info, recBits) & dupMask);
    size_t trail = static_cast<size_t>(shiftRight(info, recBits + dupBits) & trailMask);
    // This check and the overlap check below keep a damaged entry from reading past its key or
    // into the info area.
    if (dup + trail > kl) damaged(file, n.offset, "holds a key longer than the key length");
    size_t len = kl - dup - trail;
    if (dataEnd < infoEnd + len) damaged(file, n.offset, "has keys overlapping its entries");
    dataEnd -= len;
    char* key = n.keys.data() + i * kl;
    // The shared prefix is copied from the previous key, already decoded into n.keys.
    if (dup > 0 && i > 0) std::copy(key - kl, key - kl + static_cast<long>(dup), key);
    std::copy(p + dataEnd, p + dataEnd + len, key + dup);
  }
}

}  // namespace

int compareEntry(std::string_view aKey, uint32_t aRecno, std::string_view bKey, uint32_t bRecno) {
  int c = aKey.compare(bKey);
  if (c != 0) return c < 0 ? -1 : 1;
  return aRecno < bRecno ? -1 : aRecno > bRecno ? 1 : 0;
}

size_t CdxNode::lowerBound(std::string_view k, uint32_t recno) const {
  size_t lo = 0, hi = size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (compareEntry(key(mid), recnos[mid], k, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void CdxNode::insert(size_t at, std::string_view k, uint32_t recno, uint32_t child) {
  keys.insert(at * keyLength, k.data(), keyLength);
  recnos.insert(recnos.begin() + static_cast<long>(at), recno);
  if (!leaf) children.insert(children.begin() + static_cast<long>(at), child);
}

void CdxNode::set(size_t at, std::string_view k, uint32_t recno) {
  keys.replace(at * keyLength, keyLength, k.data(), keyLength);
  recnos[at] = recno;
}

void CdxNode::erase(size_t at) {
  keys.erase(at * keyLength, keyLength);
  recnos.erase(recnos.begin() + static_cast<long>(at));
  if (!leaf) children.erase(children.begin() + static_cast<long>(at));
}

CdxNode CdxNode::splitOff(size_t at) {
  CdxNode out;
  out.leaf = leaf;
  out.keyLength = keyLength;
  // out keeps offset 0, no links and no root mark; the caller gives it a page and links.
  out.keys = keys.substr(at * keyLength);
  out.recnos.assign(recnos.begin() + static_cast<long>(at), recnos.end());
  keys.resize(at * keyLength);
  recnos.resize(at);
  if (!leaf) {
    out.children.assign(children.begin() + static_cast<long>(at), children.end());
    children.resize(at);
  }
  return out;
}

// Each interior entry is the key plus two 4-byte numbers: key length 10 gives (512 - 12) / 18 = 27
// entries.
size_t cdxInteriorCapacity(uint16_t keyLength) { return (kCdxPage - kNodeHeader) / (size_t{keyLength} + 8); }

CdxNode decodeCdxNode(const unsigned char* p, uint32_t offset, uint16_t keyLength, char pad, const std::string& file) {
  CdxNode n;
  n.offset = offset;
  n.keyLength = keyLength;
  uint16_t attr = getLe16(p);
  size_t count = getLe16(p + 2);
  // Bit 1 marks the root and bit 2 a leaf, so any value above 3 is rejected.
  if (attr > 3) damaged(file, offset, "has unknown attributes " + std::to_string(attr));
  n.leaf = (attr & kAttrLeaf) != 0;
  n.root = (attr & kAttrRoot) != 0;
  n.left = getLe32(p + 4);
  n.right = getLe32(p + 8);
  if (n.leaf) {
    decodeLeaf(p, count, n, pad, file);
  } else {
    // An empty leaf is accepted, as an empty tag's root, but an interior node with no keys is not.
    if (count == 0 || count > cdxInteriorCapacity(keyLength)) damaged(file, offset, "claims " + std::to_string(count) + " keys");
    n.keys.resize(count * keyLength);
    n.recnos.resize(count);
    n.children.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* e = p + kNodeHeader + i * (size_t{keyLength} + 8);
      std::copy(e, e + keyLength, n.keys.begin() + static_cast<long>(i * keyLength));
      n.recnos[i] = getBe32(e + keyLength);
      n.children[i] = getBe32(e + keyLength + 4);
    }
  }
  // Entries must rise strictly, so a repeated key with the same record number also counts as
  // damage.
  for (size_t i = 1; i < count; ++i)
    if (compareEntry(n.key(i - 1), n.recnos[i - 1], n.key(i), n.recnos[i]) >= 0) damaged(file, offset, "holds keys out of order");
  return n;
}

bool encodeCdxNode(const CdxNode& n, char pad, std::string& page) {
  page.assign(kCdxPage, '\0');
  auto* p = reinterpret_cast<unsigned char*>(page.data());
  putLe16(p, static_cast<uint16_t>((n.leaf ? kAttrLeaf : 0) | (n.root ? kAttrRoot : 0)));
  putLe16(p + 2, static_cast<uint16_t>(n.size()));
  putLe32(p + 4, n.left);
  putLe32(p + 8, n.right);
  if (n.leaf) {
    uint32_t recnoLimit = 0;
    for (uint32_t r : n.recnos) recnoLimit = std::max(recnoLimit, r);
    return encodeLeafEntries(n.keys, n.recnos.data(), 0, n.size(), n.keyLength, pad, recnoLimit, p) == n.size();
  }
  if (n.size() > cdxInteriorCapacity(n.keyLength)) return false;
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char* e = p + kNodeHeader + i * (size_t{n.keyLength} + 8);
    std::string_view k = n.key(i);
    std::copy(k.begin(), k.end(), e);
    putBe32(e + n.keyLength, n.recnos[i]);
    putBe32(e + n.keyLength + 4, n.children[i]);
  }
  return true;
}

}  // namespace qvx::xbase
