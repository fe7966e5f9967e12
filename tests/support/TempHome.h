#pragma once
// A fresh, empty data directory for one test: sets QUORVEX_HOME to it and
// makes the program resolve its data directory again. Removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/ProgramDirectory.h"

namespace qvx::test {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvxhome-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    setenv("QUORVEX_HOME", dir_.c_str(), 1);
    resetProgramDirectory();
  }
  ~TempHome() {
    resetProgramDirectory();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Reads a whole file as bytes.
std::string readFile(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace qvx::test
