/*
 * Holds an INI file as a list of parsed lines, so that text it does not understand is written back
 * unchanged. The constructor reads the file and parse splits it into lines, keeping each raw text
 * next to any section name or key and value. Lookups go through findSection and findKey, and the
 * typed reads sit on value and parseIniInteger. Writes edit or insert lines in place. text joins
 * the lines again with the line ending that was detected, and save writes that text over the file.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace qvx {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The sign is taken before the "0x" prefix, so "-0x10" gives -16; a bare "0x" is read as decimal
// and fails on the 'x'.
std::optional<int> parseIniInteger(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  long long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  long long v = negative ? -magnitude : magnitude;
  // Accepts INT32_MIN up to the unsigned 32-bit maximum, so hexadecimal masks such as 0xFFFFFFFF
  // are allowed.
  if (v < INT32_MIN || v > 0xFFFFFFFFLL) return std::nullopt;
  // Keeps the low 32 bits: 0xFFFFFFFF becomes -1, and -5 round-trips as -5.
  return static_cast<int>(static_cast<std::int64_t>(v) & 0xFFFFFFFF);
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  // The path is kept, so save can still create the file later.
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  parse(buffer.str());
}

void IniFile::parse(std::string_view text) {
  // A text with no newline at all (empty or a single line) counts as CR LF, the same as a
  // default-constructed file.
  crlf_ = text.find('\n') == std::string_view::npos || text.find("\r\n") != std::string_view::npos;
  lines_.clear();
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // A CR before the LF is dropped, so keys and values never end in '\r'.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{std::string(raw), {}, {}, {}};
    std::string_view t = trim(raw);
    // Only the trimmed line matters, so "  [ Modem ]  " names section "Modem".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      line.section = std::string(trim(t.substr(1, t.size() - 2)));
    } else if (!t.empty() && t.front() != ';') {
      // eq > 0 rejects a line starting with '='; like a ';' comment, such a line keeps only its
      // text.
      if (size_t eq = t.find('='); eq != std::string_view::npos && eq > 0) {
        line.key = std::string(trim(t.substr(0, eq)));
        line.value = std::string(trim(t.substr(eq + 1)));
      }
    }
    // Every line is stored, including blanks and comments, so text() gives them back in order.
    lines_.push_back(std::move(line));
  }
}

int IniFile::findSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].section.empty() && equalNoCase(lines_[i].section, section)) return static_cast<int>(i);
  return -1;
}

int IniFile::findKey(int sectionLine, std::string_view key) const {
  // Stops at the next section header; with duplicate keys the first one is returned.
  for (size_t i = sectionLine + 1; i < lines_.size() && lines_[i].section.empty(); ++i)
    if (!lines_[i].key.empty() && equalNoCase(lines_[i].key, key)) return static_cast<int>(i);
  return -1;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  int s = findSection(section);
  if (s < 0) return std::nullopt;
  int k = findKey(s, key);
  if (k < 0) return std::nullopt;
  return lines_[k].value;
}

std::string IniFile::readString(std::string_view section, std::string_view key, const std::string& def) const {
  return value(section, key).value_or(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  auto v = value(section, key);
  if (!v) return def;
  return parseIniInteger(*v).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  // The rebuilt line has no spaces around '=', whatever spacing the file used before.
  Line entry{std::string(key) + "=" + std::string(value), {}, std::string(key), std::string(value)};
  int s = findSection(section);
  if (s < 0) {
    // Separates a new section from earlier text by one blank line, except when the file is empty
    // or already ends in a blank line.
    if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(Line{});
    lines_.push_back(Line{"[" + std::string(section) + "]", std::string(section), {}, {}});
    lines_.push_back(std::move(entry));
    return;
  }
  if (int k = findKey(s, key); k >= 0) {
    entry.key = lines_[k].key;  // keep the file's spelling
    entry.text = entry.key + "=" + std::string(value);
    lines_[k] = std::move(entry);
    return;
  }
  // Append after the section's last key (before trailing blank lines).
  size_t end = s + 1;
  // end moves past every non-blank line, comments included, so with "[A]", "x=1", "" the new key
  // lands at index 2, before the blank.
  for (size_t i = s + 1; i < lines_.size() && lines_[i].section.empty(); ++i)
    if (!trim(lines_[i].text).empty()) end = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), std::move(entry));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  int s = findSection(section);
  if (s < 0) return out;
  for (size_t i = s + 1; i < lines_.size() && lines_[i].section.empty(); ++i)
    if (!lines_[i].key.empty()) out.push_back(lines_[i].key);
  return out;
}

std::string IniFile::text() const {
  std::string out;
  const char* eol = crlf_ ? "\r\n" : "\n";
  // Every line, the last included, gets a line ending, so the output always ends with one.
  for (const Line& line : lines_) out += line.text + eol;
  return out;
}

bool IniFile::save() const {
  // The file is truncated first, so a failed write part-way can leave it shortened.
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text();
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace qvx
