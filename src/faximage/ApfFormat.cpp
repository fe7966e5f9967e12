#include "faximage/ApfFormat.h"

#include <cstdio>
#include <cstring>

#include "common/ByteOrder.h"

namespace qvx {
namespace {

const uint8_t kSignature[6] = {'A', 'P', 'F', '1', '0', 0x1A};

}  // namespace

bool hasApfSignature(const uint8_t* bytes) { return std::memcmp(bytes, kSignature, 6) == 0; }

std::array<uint8_t, kApfHeaderSize> encodeFileHeader(const TApfFileHeader& h) {
  std::array<uint8_t, kApfHeaderSize> b{};
  std::memcpy(b.data(), kSignature, 6);
  putLe32(&b[6], h.dateTime);
  size_t n = std::min<size_t>(h.senderId.size(), kSenderIdLength);
  b[10] = uint8_t(n);
  std::memset(&b[11], ' ', kSenderIdLength);
  std::memcpy(&b[11], h.senderId.data(), n);
  putLe16(&b[32], h.pageCount);
  putLe32(&b[34], h.firstPageOffset);
  return b;
}

TApfFileHeader decodeFileHeader(const uint8_t* b) {
  TApfFileHeader h;
  h.dateTime = getLe32(b + 6);
  size_t n = std::min<size_t>(b[10], kSenderIdLength);
  h.senderId.assign(reinterpret_cast<const char*>(b + 11), n);
  h.pageCount = getLe16(b + 32);
  h.firstPageOffset = getLe32(b + 34);
  return h;
}

std::array<uint8_t, kApfPageHeaderSize> encodePageHeader(const TApfPageHeader& h) {
  std::array<uint8_t, kApfPageHeaderSize> b{};
  putLe32(&b[0], h.imageLength);
  putLe16(&b[4], h.flags);
  return b;
}

TApfPageHeader decodePageHeader(const uint8_t* b) { return {getLe32(b), getLe16(b + 4)}; }

uint32_t dosDateTime(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  uint32_t time = uint32_t(t.tm_sec / 2) | (uint32_t(t.tm_min) << 5) | (uint32_t(t.tm_hour) << 11);
  int years = std::max(0, t.tm_year + 1900 - 1980);
  uint32_t date = uint32_t(t.tm_mday) | (uint32_t(t.tm_mon + 1) << 5) | (uint32_t(years & 0x7F) << 9);
  return (date << 16) | time;
}

std::string dosDateTimeText(uint32_t packed) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

}  // namespace qvx
