// Opens fuzzed table, index and memo files and uses them as the program
// would: every tag walked both ways, every field and memo read, edits, a
// check and a pack. Any failure must be an XbaseError, never a crash.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "TableInput.h"
#include "xbase/Table.h"

namespace fs = std::filesystem;

static const fs::path& dir() {
  static fs::path d = [] {
    std::string pattern = (fs::temp_directory_path() / "qvx-fuzz-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return d;
}

static void put(const fs::path& path, const std::string& bytes, bool keep) {
  std::error_code ec;
  fs::remove(path, ec);
  if (!keep) return;
  std::ofstream(path, std::ios::binary) << bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TableInput in;
  if (!TableInput::parse(data, size, in)) return 0;
  fs::path dbf = dir() / "T.DBF";
  put(dbf, in.dbf, true);
  put(dir() / "T.CDX", in.cdx, !in.cdx.empty());
  put(dir() / "T.FPT", in.fpt, !in.fpt.empty());
  for (const char* leftover : {"T.DBF.new", "T.DBF.pack", "T.FPT.new", "T.CDX.new"}) put(dir() / leftover, "", false);
  try {
    auto t = qvx::xbase::Table::open(dbf);
    for (int order = 0; order <= static_cast<int>(t->tags().size()); ++order) {
      t->setOrder(order);
      int steps = 0;
      for (bool ok = t->first(); ok && steps < 2000; ok = t->next(), ++steps) {
        for (const auto& f : t->fields()) {
          try {
            (void)t->text(f.name);
          } catch (const qvx::xbase::XbaseError&) {
          }
        }
      }
      for (bool ok = t->last(); ok && steps < 4000; ok = t->prior(), ++steps) (void)t->deleted();
    }
    (void)t->check();
    if (t->recCount() > 0) {
      t->go(1);
      t->deleteRecord();
      t->append();
      t->setText(t->fields().front().name, "fuzz");
      t->post();
      t->pack();
    }
    t->close();
  } catch (const qvx::xbase::XbaseError&) {
  }
  return 0;
}
