// Writes seed inputs for fuzz_xbase_table into the directory given: each
// table of the foreign fixture directory (first argument) packed with its
// index and memo file, and a few-record table of our own with memos and
// tags (small seeds keep the fuzzer fast).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "TableInput.h"
#include "xbase/Table.h"

namespace fs = std::filesystem;

// Reads the whole file as raw bytes into a string.
static std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wrong argument counts exit with status 2 after printing the usage.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_xbase_seeds FIXTURE_DIR OUT_DIR\n";
    return 2;
  }
  fs::create_directories(argv[2]);
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    // The comparison is case-sensitive, so only files ending exactly in ".DBF" become seeds.
    if (entry.path().extension() != ".DBF") continue;
    TableInput in;
    in.dbf = slurp(entry.path());
    // The paths are copied before replace_extension, which changes the path in place.
    fs::path cdx = fs::path(entry.path()).replace_extension(".CDX");
    fs::path fpt = fs::path(entry.path()).replace_extension(".FPT");
    // A missing index or memo file leaves that part empty in the seed.
    if (fs::exists(cdx)) in.cdx = slurp(cdx);
    if (fs::exists(fpt)) in.fpt = slurp(fpt);
    // Each seed is named after the table's stem; for example, "ORDERS.DBF" becomes "ORDERS".
    std::ofstream(fs::path(argv[2]) / entry.path().stem(), std::ios::binary) << in.serialize();
  }
  fs::path own = fs::temp_directory_path() / "qvx-seed-OWN.DBF";
  // Leftovers from an earlier run are removed before the table is created.
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) fs::remove(fs::path(own).replace_extension(ext));
  using qvx::xbase::FieldType;
  qvx::xbase::Table::create(own, {{"NAME", FieldType::Character, 12, 0, 0}, {"WHEN", FieldType::Date, 8, 0, 0},
                                  {"N", FieldType::Numeric, 3, 0, 0}, {"OK", FieldType::Logical, 1, 0, 0},
                                  {"TEXT", FieldType::Memo, 10, 0, 0}});
  {
    auto t = qvx::xbase::Table::open(own);
    // The lowercase and empty names give the UPPER(NAME) tag mixed case and a blank key to sort.
    const char* names[] = {"smith", "Adams", "", "Miller"};
    for (int i = 0; i < 4; ++i) {
      t->append();
      t->setText("NAME", names[i]);
      // The third record gets an empty date and the others get distinct dates.
      t->setDate("WHEN", i == 2 ? "" : "2024010" + std::to_string(i + 1));
      t->setNumber("N", i * 7);
      t->setLogical("OK", i % 2 == 0);
      // Memo lengths are 0, 40, 80 and 120 bytes, so the first record's memo is empty.
      t->setMemo("TEXT", std::string(static_cast<size_t>(i * 40), 'm'));
      t->post();
    }
    t->go(2);
    // Record 2 ends up deleted, so the ".not. deleted()" filter on the NAME tag has something to
    // exclude.
    t->deleteRecord();
    t->indexTag("NAME", "UPPER(NAME)", false, ".not. deleted()");
    t->indexTag("WHEN", "when", true, "");
    // The table is closed, and t leaves scope, before its files are read back.
    t->close();
  }
  TableInput mine;
  mine.dbf = slurp(own);
  mine.cdx = slurp(fs::path(own).replace_extension(".CDX"));
  mine.fpt = slurp(fs::path(own).replace_extension(".FPT"));
  std::ofstream(fs::path(argv[2]) / "OWN", std::ios::binary) << mine.serialize();
  // The temporary table files are removed once they are packed into the seed.
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) fs::remove(fs::path(own).replace_extension(ext));
  return 0;
}
