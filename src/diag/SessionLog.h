#pragma once
// A session log: the lines of the last send attempt or receive run, written
// to "Lastsend.log" or "Lastrec.log" in the program directory.
#include <filesystem>
#include <string>
#include <vector>

namespace qvx {

class TSessionLog {
 public:
  explicit TSessionLog(std::filesystem::path file) : file_(std::move(file)) {}

  // Empties the list; the last line added is kept.
  void Clear() { lines_.clear(); }
  // Appends the text unless it equals the last line added.
  void AddLine(const std::string& text);
  // Adds "Finish: " + the time stamp, then replaces the file with the lines,
  // each ended by CR LF. A file that cannot be written is ignored.
  void Save();

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  std::vector<std::string> lines_;
  std::string lastLine_;
};

// The program directory's "Lastsend.log" and "Lastrec.log".
std::filesystem::path sendSessionLogPath();
std::filesystem::path receiveSessionLogPath();

// The current date and time in the system's long date format, a blank, and
// its long time format (single-byte characters).
std::string sessionTimeStamp();

}  // namespace qvx
