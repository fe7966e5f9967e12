#pragma once
// A Windows-style INI file: [Section] lines and key=value lines. Section and
// key lookup ignore letter case; sections, keys and comments that the program
// does not know survive a save; CR LF line ends are kept when the file has them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

class IniFile {
 public:
  IniFile() = default;
  // Reads the file when it exists; a missing or unreadable file gives an empty one.
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, const std::string& def) const;
  // Decimal, or hexadecimal after "0x"/"0X"; missing or unparsable gives def.
  int readInteger(std::string_view section, std::string_view key, int def) const;
  // Read as an integer: true when not 0.
  bool readBool(std::string_view section, std::string_view key, bool def) const;

  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeBool(std::string_view section, std::string_view key, bool value);

  // Keys of a section in file order (original spelling).
  std::vector<std::string> keys(std::string_view section) const;

  std::string text() const;
  // Writes the whole file; false when it cannot be written.
  bool save() const;

 private:
  struct Line {
    std::string text;     // the line as read or as rebuilt after a write
    std::string section;  // section name for section headers, else empty
    std::string key;      // key for key=value lines, else empty
    std::string value;
  };
  void parse(std::string_view text);
  int findSection(std::string_view section) const;
  int findKey(int sectionLine, std::string_view key) const;

  std::filesystem::path path_;
  std::vector<Line> lines_;
  bool crlf_ = true;
};

// Parses an integer the way the settings file wants it; nullopt when unparsable.
std::optional<int> parseIniInteger(std::string_view text);

}  // namespace qvx
