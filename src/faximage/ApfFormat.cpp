/*
 * Converts APF file and page headers to and from their little-endian byte layout, and packs local
 * time into the MS-DOS date/time form. File header layout: signature at bytes 0..5, date and time
 * at 6..9, sender ID length at 10 and its text at 11..30, page count at 32 and first page offset
 * at 34. Every other byte is zero.
 */
#include "faximage/ApfFormat.h"

#include <cstdio>
#include <cstring>

namespace qvx {
namespace {

const uint8_t kSignature[6] = {'A', 'P', 'F', '1', '0', 0x1A};

// Low byte first: 0x1234 is written as 0x34, 0x12.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }

}  // namespace

bool hasApfSignature(const uint8_t* bytes) { return std::memcmp(bytes, kSignature, 6) == 0; }

std::array<uint8_t, kApfHeaderSize> encodeFileHeader(const TApfFileHeader& h) {
  std::array<uint8_t, kApfHeaderSize> b{};
  std::memcpy(b.data(), kSignature, 6);
  put32(&b[6], h.dateTime);
  size_t n = std::min<size_t>(h.senderId.size(), kSenderIdLength);
  b[10] = uint8_t(n);
  // The ID area is blanked first so a short ID ends in spaces, while the length byte keeps the
  // real count.
  std::memset(&b[11], ' ', kSenderIdLength);
  std::memcpy(&b[11], h.senderId.data(), n);
  put16(&b[32], h.pageCount);
  put32(&b[34], h.firstPageOffset);
  return b;
}

TApfFileHeader decodeFileHeader(const uint8_t* b) {
  TApfFileHeader h;
  h.dateTime = get32(b + 6);
  // The length is capped at 20, so decoding never reads past the ID area.
  size_t n = std::min<size_t>(b[10], kSenderIdLength);
  h.senderId.assign(reinterpret_cast<const char*>(b + 11), n);
  h.pageCount = get16(b + 32);
  h.firstPageOffset = get32(b + 34);
  return h;
}

std::array<uint8_t, kApfPageHeaderSize> encodePageHeader(const TApfPageHeader& h) {
  std::array<uint8_t, kApfPageHeaderSize> b{};
  put32(&b[0], h.imageLength);
  put16(&b[4], h.flags);
  return b;
}

TApfPageHeader decodePageHeader(const uint8_t* b) { return {get32(b), get16(b + 4)}; }

uint32_t dosDateTime(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  // Seconds are stored halved (two-second steps), minutes in bits 5..10 and hours from bit 11.
  uint32_t time = uint32_t(t.tm_sec / 2) | (uint32_t(t.tm_min) << 5) | (uint32_t(t.tm_hour) << 11);
  // Years before 1980 become 0, and only 7 bits of the offset are kept. The day goes in bits 0..4,
  // the month in 5..8 and the year offset from bit 9.
  int years = std::max(0, t.tm_year + 1900 - 1980);
  uint32_t date = uint32_t(t.tm_mday) | (uint32_t(t.tm_mon + 1) << 5) | (uint32_t(years & 0x7F) << 9);
  return (date << 16) | time;
}

std::string dosDateTimeText(uint32_t packed) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  char text[32];
  // Reverses the packing. Seconds are doubled back, so an odd second shows as the one before it.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

}  // namespace qvx
