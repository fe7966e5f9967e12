#pragma once
// The table fuzzer's input: a little-endian u32 length of the table file,
// a u32 length of the index file, then the table, the index and the memo
// file (the rest) back to back.
#include <cstdint>
#include <string>

struct TableInput {
  std::string dbf, cdx, fpt;

  static bool parse(const uint8_t* data, size_t size, TableInput& out) {
    if (size < 8) return false;
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
    };
    uint64_t dbfLen = u32(0), cdxLen = u32(4);
    if (8 + dbfLen + cdxLen > size) return false;
    const char* p = reinterpret_cast<const char*>(data) + 8;
    out.dbf.assign(p, dbfLen);
    out.cdx.assign(p + dbfLen, cdxLen);
    out.fpt.assign(p + dbfLen + cdxLen, size - 8 - dbfLen - cdxLen);
    return true;
  }

  std::string serialize() const {
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) {
      out[static_cast<size_t>(i)] = static_cast<char>(dbf.size() >> (8 * i));
      out[static_cast<size_t>(4 + i)] = static_cast<char>(cdx.size() >> (8 * i));
    }
    return out + dbf + cdx + fpt;
  }
};
