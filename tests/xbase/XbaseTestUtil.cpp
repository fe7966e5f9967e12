/*
 * Helpers for the table engine tests: they find the foreign fixture tables and copy them somewhere
 * writable, give the fax-style field list, and list record numbers in the table's current visiting
 * order.
 */
#include "XbaseTestUtil.h"

namespace qvx::test {
namespace fs = std::filesystem;
using xbase::FieldType;

fs::path foreignFixtureDir() { return fs::path(QUORVEX_FIXTURES_DIR) / "xbase-foreign"; }

void copyForeignTables(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(foreignFixtureDir())) {
    // Every file except the .md ones is copied, and existing copies are overwritten.
    if (entry.path().extension() == ".md") continue;
    fs::path to = dir / entry.path().filename();
    fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    // Owner read and write are set on each copy, so it can be changed even when the fixture itself
    // is read-only.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  }
}

std::vector<xbase::FieldDef> faxFields() {
  return {{"SUBJECT", FieldType::Character, 50, 0, 0},    {"SENT", FieldType::Logical, 1, 0, 0},
          {"DATESENT", FieldType::Date, 8, 0, 0},         {"TIMESENT", FieldType::Character, 5, 0, 0},
          {"RECIPIENT", FieldType::Character, 35, 0, 0},  {"PHONE", FieldType::Character, 25, 0, 0},
          {"PAGES", FieldType::Numeric, 2, 0, 0},         {"LASTRESULT", FieldType::Character, 100, 0, 0},
          {"RTFCOVER", FieldType::Memo, 10, 0, 0},        {"RTFDOC", FieldType::Memo, 10, 0, 0}};
}

std::vector<uint32_t> walk(xbase::Table& table) {
  std::vector<uint32_t> out;
  // Stops when first() or next() returns false. It moves the table's current record as it goes.
  for (bool ok = table.first(); ok; ok = table.next()) out.push_back(table.recNo());
  return out;
}

}  // namespace qvx::test
