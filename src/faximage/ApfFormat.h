#pragma once
// The APF fax file: a 64-byte file header, then pages, each a 16-byte page
// header and its Modified Huffman coded image data. Numbers are little-endian.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace qvx {

constexpr int kApfHeaderSize = 64;
constexpr int kApfPageHeaderSize = 16;
constexpr uint32_t kApfFirstPageOffset = 64;
constexpr int kApfBlockSize = 4096;  // write buffer, read blocks, record cap
constexpr int kSenderIdLength = 20;

// Limits every writer and reader keeps: the page count is a 16-bit number,
// and a page is at most about a metre of paper, 8192 lines at fine
// resolution (half as many at standard resolution): maxPageLines(flags). A
// reader that meets a longer page keeps the lines up to the limit and
// reports the page as damaged.
constexpr int kApfMaxPages = 65535;
constexpr int kMaxPageLinesFine = 8192;

// Page flags.
constexpr uint16_t pfHighRes = 1;       // T.4 fine resolution
constexpr uint16_t pfWide = 2;          // 2048 pixels per line (else 1728)
constexpr uint16_t pfLengthWords = 4;   // data is a sequence of line records

// Raster line widths in pixels and bytes (leftmost pixel in bit 0x80, 1 = black).
constexpr int kNormalWidth = 1728;
constexpr int kWideWidth = 2048;
constexpr int kNormalLineBytes = kNormalWidth / 8;
constexpr int kWideLineBytes = kWideWidth / 8;

struct TApfFileHeader {
  uint32_t dateTime = 0;  // MS-DOS packing: date in the high word, time in the low
  std::string senderId;   // up to 20 characters
  uint16_t pageCount = 0;
  uint32_t firstPageOffset = kApfFirstPageOffset;
};

struct TApfPageHeader {
  uint32_t imageLength = 0;  // data bytes after the header, length words included
  uint16_t flags = 0;
};

// True when the first six bytes are "APF10" and 0x1A.
bool hasApfSignature(const uint8_t* bytes);
// The 64 bytes of a file header; the sender ID is cut to 20 characters and
// padded with spaces.
std::array<uint8_t, kApfHeaderSize> encodeFileHeader(const TApfFileHeader& header);
// Reads a 64-byte header (signature not checked here); a length byte above
// 20 is taken as 20.
TApfFileHeader decodeFileHeader(const uint8_t* bytes);
std::array<uint8_t, kApfPageHeaderSize> encodePageHeader(const TApfPageHeader& header);
TApfPageHeader decodePageHeader(const uint8_t* bytes);

// Local time in the MS-DOS date/time packing, and back (for display).
uint32_t dosDateTime(std::time_t when);
std::string dosDateTimeText(uint32_t packed);  // "YYYY-MM-DD HH:MM:SS"

inline int pageWidthForFlags(uint16_t flags) { return (flags & pfWide) ? kWideWidth : kNormalWidth; }
inline int maxPageLines(uint16_t flags) { return (flags & pfHighRes) ? kMaxPageLinesFine : kMaxPageLinesFine / 2; }

}  // namespace qvx
