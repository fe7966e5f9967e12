/*
 * Builds each code page as a 256-entry table from byte to Unicode character, either from the
 * built-in cp1252 list or by asking iconv about every byte, and derives a reverse map and case
 * tables from it. forMark turns a header mark into a name, builds that page once and caches it
 * under a mutex, falling back to cp1252. Conversion both ways copies ASCII runs unchanged and
 * looks up only bytes from 0x80 up; on the way in, nextUtf8 decodes UTF-8 and rejects malformed
 * sequences.
 */
#include "xbase/CodePage.h"

#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace qvx::xbase {
namespace {

// cp1252 bytes 0x80 to 0x9F; the five bytes it leaves undefined stand for
// the C1 control characters of the same number, so every byte survives a
// round trip.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The upper-case letter of c for the scripts single-byte code pages hold
// (Latin, Greek, Cyrillic); c itself when it has none.
char32_t upperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  // Latin-1 small letters sit 0x20 above their capitals, so 0xFC becomes 0xDC; 0xF7 is excluded
  // because it is the division sign, not a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // In these Latin blocks capitals are even and small letters odd, so clearing bit 0 maps 0x101 to
  // 0x100; the next line handles the blocks paired the other way round (odd capital, even small
  // letter).
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t{1};
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x192) return 0x191;
  // Greek small letters sit 0x20 above their capitals, except final sigma 0x3C2, which shares the
  // capital 0x3A3 with 0x3C3.
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// The lead byte carries the length in its high bits and each following byte six payload bits, e.g.
// 0xFC gives 0xC3 0xBC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the UTF-8 character at s[i], advancing i; -1 for a malformed one
// (i then moves past its first byte).
int64_t nextUtf8(std::string_view s, size_t& i) {
  // Expects i < s.size(). The lead byte fixes how many continuation bytes follow; 0xC0, 0xC1, 0xF5
  // and above, and stray continuation bytes give 0 and so count as malformed.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return ++i, b;
  size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  if (extra == 0 || i + extra >= s.size()) return ++i, -1;
  // Keeps only the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 continuation
  // bytes.
  char32_t c = b & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char n = byte(i + k);
    if ((n & 0xC0) != 0x80) return ++i, -1;
    c = (c << 6) | (n & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms (E0 80 80 decodes to 0, below kLeast[2]), surrogates and values past 0x10FFFF
  // are malformed even when the bytes are shaped right.
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return ++i, -1;
  i += extra + 1;
  return c;
}

std::array<char32_t, 256> cp1252Characters() {
  std::array<char32_t, 256> c{};
  for (int b = 0; b < 256; ++b) c[static_cast<size_t>(b)] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t(b);
  return c;
}

// A code page as the system's converter knows it; bytes it cannot convert
// stand for private-use characters so that they survive a round trip.
std::unique_ptr<CodePage> systemCodePage(const char* name) {
  iconv_t cd = iconv_open("UTF-32LE", name);
  // nullptr when the system has no converter for name; forMark then falls back to cp1252.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::array<char32_t, 256> c{};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the converter before each byte so no shift state carries over from the previous one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A byte counts as converted only when it yields exactly one 4-byte UTF-32 character.
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == sizeof out - 4;
    char32_t u = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    // Bytes below 0x80 are taken as ASCII whatever iconv says; a failed byte b maps to U+F700 + b,
    // a private-use character of its own.
    c[static_cast<size_t>(b)] = b < 0x80 ? char32_t(b) : ok ? u : char32_t(0xF700 + b);
  }
  iconv_close(cd);
  return std::make_unique<CodePage>(name, c);
}

const char* systemName(uint8_t mark) {
  switch (mark) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x64: return "CP852";
    case 0x65: return "CP866";
    case 0x66: return "CP865";
    case 0x67: return "CP861";
    case 0x6A: return "CP737";
    case 0x6B: return "CP857";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    default: return nullptr;  // 0x03, 0x57 to 0x59 and all others: cp1252
  }
}

}  // namespace

CodePage::CodePage(std::string name, const std::array<char32_t, 256>& characters)
    : name_(std::move(name)), toUnicode_(characters) {
  // Filled from byte 255 down so that, when several bytes stand for one character, UTF-8 converts
  // back to the lowest of them.
  for (int b = 255; b >= 0; --b) fromUnicode_[toUnicode_[static_cast<size_t>(b)]] = static_cast<unsigned char>(b);
  for (int b = 0; b < 256; ++b) upper_[static_cast<size_t>(b)] = lower_[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
  // Pairs each byte with the byte of its capital when the page holds one, e.g. 0xFC with 0xDC in
  // cp1252; lower_ records the same pairing backwards, and unpaired bytes stay mapped to
  // themselves.
  for (int b = 0; b < 256; ++b) {
    auto up = fromUnicode_.find(upperOf(toUnicode_[static_cast<size_t>(b)]));
    if (up == fromUnicode_.end() || up->second == b) continue;
    upper_[static_cast<size_t>(b)] = up->second;
    lower_[up->second] = static_cast<unsigned char>(b);
  }
}

const CodePage& CodePage::cp1252() {
  static const CodePage page("cp1252", cp1252Characters());
  return page;
}

const CodePage& CodePage::forMark(uint8_t mark) {
  const char* name = systemName(mark);
  if (!name) return cp1252();
  // A failed build (nullptr) is cached too, so iconv is asked about each mark at most once; pages
  // stay in the map, so returned references remain valid.
  static std::mutex lock;
  static std::map<uint8_t, std::unique_ptr<CodePage>> made;
  std::lock_guard<std::mutex> guard(lock);
  auto it = made.find(mark);
  if (it == made.end()) it = made.emplace(mark, systemCodePage(name)).first;
  return it->second ? *it->second : cp1252();
}

std::string CodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    if ((i = ascii) == bytes.size()) break;
    appendUtf8(out, toUnicode_[static_cast<unsigned char>(bytes[i++])]);
  }
  return out;
}

std::string CodePage::fromUtf8(std::string_view utf8, bool* replaced) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t ascii = i;  // ASCII is the same in every code page: copied in runs
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    out.append(utf8.data() + i, ascii - i);
    if ((i = ascii) == utf8.size()) break;
    // A malformed sequence advances i by one byte only, so each bad byte yields its own '?'.
    int64_t c = nextUtf8(utf8, i);
    auto found = c < 0 ? fromUnicode_.end() : fromUnicode_.find(static_cast<char32_t>(c));
    if (found != fromUnicode_.end()) {
      out.push_back(static_cast<char>(found->second));
    } else {
      out.push_back('?');
      // *replaced is only ever set, never cleared, so the caller must start it at false.
      if (replaced) *replaced = true;
    }
  }
  return out;
}

std::string CodePage::upper(std::string_view bytes) const {
  std::string out(bytes);
  // Byte for byte through the table, so the length never changes.
  for (char& b : out) b = static_cast<char>(upper_[static_cast<unsigned char>(b)]);
  return out;
}

std::string CodePage::lower(std::string_view bytes) const {
  std::string out(bytes);
  for (char& b : out) b = static_cast<char>(lower_[static_cast<unsigned char>(b)]);
  return out;
}

bool isUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  for (size_t i = 0; i < bytes.size();) {
    int64_t c = nextUtf8(bytes, i);
    // Any malformed sequence gives false, and so do empty and all-ASCII text.
    if (c < 0) return false;
    beyond = beyond || c >= 0x80;
  }
  return beyond;
}

}  // namespace qvx::xbase
