#pragma once
// The compound index file (CDX) as a whole: a tag directory (itself a
// B-tree of tag names pointing at tag headers) and per tag a 1024-byte
// header (key length, options, direction, key and FOR expressions) and a
// B-tree of 512-byte nodes. Interior nodes hold full keys with record and
// child pointers (big-endian); leaf nodes hold keys compressed by shared
// prefix and trailing pad bytes with bit-packed record numbers. Keys are
// stored in ascending order; a descending tag is walked backwards.
//
// The whole index is read into memory and written out whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "xbase/CdxKey.h"

namespace qvx::xbase {

struct CdxTagData {
  std::string name;  // upper case
  std::string keyExpression;
  std::string forExpression;
  bool descending = false;
  uint16_t keyLength = 0;
  char padByte = ' ';
  std::set<CdxEntry> entries;  // ascending
};

// Reads every tag. padFor gives the pad byte of a key expression (it
// depends on the expression's type). Throws DamagedFileError for anything
// that is not a sound index: offsets outside the file, loops, impossible
// counts, keys out of order.
std::vector<CdxTagData> readCdx(const std::filesystem::path& path,
                                const std::function<char(const std::string& keyExpression)>& padFor);

// Writes tags (in any order; the directory sorts them by name) as a new
// file; durable=true also flushes it to the disk.
void writeCdx(const std::filesystem::path& path, const std::vector<const CdxTagData*>& tags, bool durable);

}  // namespace qvx::xbase
