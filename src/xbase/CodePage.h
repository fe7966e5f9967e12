#pragma once
// The single-byte code page a table stores its text in, named by the code
// page byte of its header (offset 29). Tables this engine creates are
// marked 0x03 (Windows ANSI, cp1252); a byte of 0 (no mark, as many writers
// leave it) is read as cp1252 too. The engine keeps text in the code page
// inside (expressions and index keys work on those bytes) and converts at
// its edges: UTF-8 in and out.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qvx::xbase {

class CodePage {
 public:
  // The code page a header byte names; cp1252 for 0 and for marks this
  // engine does not know.
  static const CodePage& forMark(uint8_t mark);
  static const CodePage& cp1252();
  // The header byte of tables this engine creates.
  static constexpr uint8_t kCreateMark = 0x03;

  const std::string& name() const { return name_; }  // "cp1252", ...

  // Code page bytes as UTF-8.
  std::string toUtf8(std::string_view bytes) const;
  // UTF-8 text in the code page. A character the code page cannot hold
  // (or a byte that is not UTF-8) becomes '?' and sets *replaced.
  std::string fromUtf8(std::string_view utf8, bool* replaced = nullptr) const;

  // Case mapping of the code page's letters (ü and Ü alike in cp1252).
  std::string upper(std::string_view bytes) const;
  std::string lower(std::string_view bytes) const;

  // Builds a code page from what each of the 256 bytes stands for.
  CodePage(std::string name, const std::array<char32_t, 256>& characters);

 private:
  std::string name_;
  std::array<char32_t, 256> toUnicode_{};
  std::unordered_map<char32_t, unsigned char> fromUnicode_;
  std::array<unsigned char, 256> upper_{}, lower_{};
};

// True when bytes are well-formed UTF-8 holding at least one character
// beyond ASCII (text an earlier version of this program stored as UTF-8).
bool isUtf8BeyondAscii(std::string_view bytes);

}  // namespace qvx::xbase
