#pragma once
// Reading and writing 16- and 32-bit numbers in a byte buffer, little-endian
// (APF, DBF, BMP, PCX, DCX) and big-endian (CDX keys and node headers).
#include <cstdint>

namespace qvx {

inline std::uint16_t getLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t getLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(getLe16(p)) | static_cast<std::uint32_t>(getLe16(p + 2)) << 16;
}
inline std::uint16_t getBe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t getBe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(getBe16(p)) << 16 | getBe16(p + 2);
}

inline void putLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void putLe32(unsigned char* p, std::uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}
inline void putBe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
inline void putBe32(unsigned char* p, std::uint32_t v) {
  putBe16(p, v >> 16);
  putBe16(p + 2, v);
}

}  // namespace qvx
