/*
 * readFile returns the bytes unchanged, or an empty string when the file cannot be opened;
 * writeFile truncates any file that is already there.
 */
#include <fstream>
#include <sstream>

#include "support/TempHome.h"

namespace qvx::test {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace qvx::test
