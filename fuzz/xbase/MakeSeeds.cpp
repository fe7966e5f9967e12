// Writes seed inputs for fuzz_xbase_table into the directory given: each
// table of the foreign fixture directory (first argument) packed with its
// index and memo file.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "TableInput.h"

namespace fs = std::filesystem;

static std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_xbase_seeds FIXTURE_DIR OUT_DIR\n";
    return 2;
  }
  fs::create_directories(argv[2]);
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (entry.path().extension() != ".DBF") continue;
    TableInput in;
    in.dbf = slurp(entry.path());
    fs::path cdx = fs::path(entry.path()).replace_extension(".CDX");
    fs::path fpt = fs::path(entry.path()).replace_extension(".FPT");
    if (fs::exists(cdx)) in.cdx = slurp(cdx);
    if (fs::exists(fpt)) in.fpt = slurp(fpt);
    std::ofstream(fs::path(argv[2]) / entry.path().stem(), std::ios::binary) << in.serialize();
  }
  return 0;
}
