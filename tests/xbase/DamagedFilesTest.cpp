// Damaged files give a clear error, never a crash or a silent wrong answer.
#include <gtest/gtest.h>

#include <functional>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;

// Reads the whole file, overwrites bytes.size() bytes at offset in place and writes it back, so
// the file keeps its size unless the patch runs past the end. An offset beyond the end makes
// std::string::replace throw.
void patch(const fs::path& file, size_t offset, const std::string& bytes) {
  std::string data = test::readFile(file);
  data.replace(offset, bytes.size(), bytes);
  test::writeFile(file, data);
}

// Encodes v low byte first, the order the header patches below need: le32(0x7FFFFE00) gives the
// bytes 00 FE FF 7F, and le32(0xFFFFFFF0) gives F0 FF FF FF.
std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

class DamagedFilesTest : public testing::Test {
 public:
  test::TempHome home;
  fs::path dbf = home.path() / "QVX.DBF";
  fs::path fpt = home.path() / "QVX.FPT";
  fs::path cdx = home.path() / "QVX.CDX";
  // A 32-byte header, a 32-byte descriptor for each of the ten fields, and two bytes: 354. Record
  // n (1-based) starts at headerLength + (n - 1) * recordLength, which every offset below uses.
  size_t headerLength = 32 + 32 * 10 + 2;
  size_t recordLength = 247;

  // Forty records with document memos of 100 to 139 bytes, then two tags, give each case a table,
  // memo and index file to damage.
  void SetUp() override {
    Table::create(dbf, test::faxFields());
    auto t = Table::open(dbf);
    for (int i = 0; i < 40; ++i) {
      t->append();
      t->setText("SUBJECT", "Fax " + std::to_string(i));
      // Pads days below ten: i = 8 gives "20240109", i = 9 gives "20240110", and i = 28 starts
      // again at "20240101".
      t->setDate("DATESENT", "202401" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1));
      t->setMemo("RTFDOC", std::string(static_cast<size_t>(100 + i), 'm'));
      t->post();
    }
    t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
    t->indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
    t->close();
  }
};

// Each case damages the files and names the error open (or reading every memo) must give.
TEST_F(DamagedFilesTest, GiveClearErrors) {
  struct Case {
    const char* what;
    std::function<void(DamagedFilesTest&)> damage;
    const char* message;  // part of the error text
    bool indexError;      // an IndexDamagedError (the index can be rebuilt from the table)
  };
  // The truncated table keeps 354 + 10 * 247 + 7 = 2831 bytes, ten whole records and part of an
  // eleventh, while its header still counts forty. The memo cases write ten bytes at 1 + 50 + 1 +
  // 8 + 5 + 35 + 25 + 2 + 100 + 10 = 237 into the record, the last ten of its 247 bytes, in record
  // 6 or record 4.
  const Case cases[] = {
      {"truncated table", [](DamagedFilesTest& f) { fs::resize_file(f.dbf, f.headerLength + 10 * f.recordLength + 7); },
       "truncated", false},
      {"absurd record count", [](DamagedFilesTest& f) { patch(f.dbf, 4, le32(0xFFFFFFF0u)); }, "truncated", false},
      {"absurd header length", [](DamagedFilesTest& f) { patch(f.dbf, 8, std::string("\xff\xff", 2)); }, "header length", false},
      {"record length off", [](DamagedFilesTest& f) { patch(f.dbf, 10, std::string("\x10\x00", 2)); }, "record length", false},
      {"not a table", [](DamagedFilesTest& f) { test::writeFile(f.dbf, "hello"); }, "too short", false},
      {"missing memo file", [](DamagedFilesTest& f) { fs::remove(f.fpt); }, "memo file", false},
      {"memo block past the end",
       [](DamagedFilesTest& f) { patch(f.dbf, f.headerLength + 5 * f.recordLength + 1 + 50 + 1 + 8 + 5 + 35 + 25 + 2 + 100 + 10, "    999999"); },
       "outside", false},
      {"memo length past the end",
       [](DamagedFilesTest& f) { patch(f.fpt, 512 + 4, std::string("\x7f\xff\xff\xff", 4)); }, "past the end", false},
      {"memo pointer not a number",
       [](DamagedFilesTest& f) { patch(f.dbf, f.headerLength + 3 * f.recordLength + 1 + 50 + 1 + 8 + 5 + 35 + 25 + 2 + 100 + 10, "  12ab    "); },
       "no block number", false},
      {"index of another table",
       [](DamagedFilesTest& f) { fs::copy_file(test::foreignFixtureDir() / "QVXPB.CDX", f.cdx, fs::copy_options::overwrite_existing); },
       "unknown field", true},
      {"index truncated", [](DamagedFilesTest& f) { fs::resize_file(f.cdx, 1500); }, "index QVX.CDX", true},
      {"index node pointer outside",
       [](DamagedFilesTest& f) { patch(f.cdx, 0, le32(0x7FFFFE00u)); }, "outside the file", true},
      {"tag root pointer outside",
       [](DamagedFilesTest& f) { patch(f.cdx, 1024, le32(0x7FFFFE00u)); }, "outside the file", true},
      {"index directory loops onto itself",
       [](DamagedFilesTest& f) {
         // The directory root becomes an interior node whose child is itself.
         std::string cdxBytes = test::readFile(f.cdx);
         // The directory root's offset comes from the first two bytes, low byte first, and only
         // those 16 bits are used. The child pointer at 12 + 14 is written high byte first, unlike
         // le32, so that it names the node's own offset.
         uint32_t root = static_cast<unsigned char>(cdxBytes[0]) | static_cast<unsigned char>(cdxBytes[1]) << 8;
         std::string node(12 + 18, '\0');
         node[0] = 1, node[2] = 1;
         node.replace(12 + 14, 4, std::string{static_cast<char>(root >> 24), static_cast<char>(root >> 16), static_cast<char>(root >> 8), static_cast<char>(root)});
         patch(f.cdx, root, node);
       },
       "loop", true},
      {"leaf with impossible key count",
       [](DamagedFilesTest& f) {
         std::string cdxBytes = test::readFile(f.cdx);
         uint32_t root = static_cast<unsigned char>(cdxBytes[0]) | static_cast<unsigned char>(cdxBytes[1]) << 8;
         // Writes 0x7FFF, or 32767, two bytes into the root node. Open must report the impossible
         // count instead of reading past the node.
         patch(f.cdx, root + 2, std::string("\xff\x7f", 2));
       },
       "claims", true},
  };
  // An untouched copy of all three files, so that each case starts from the same state.
  fs::path pristine = home.path() / "pristine";
  fs::create_directory(pristine);
  for (const auto& file : {dbf, fpt, cdx}) fs::copy_file(file, pristine / file.filename());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restoring all three files before each damage keeps one case's change out of the next. The
    // foreign-index case also replaces the cdx, so the restore needs overwrite_existing.
    for (const auto& file : {dbf, fpt, cdx}) fs::copy_file(pristine / file.filename(), file, fs::copy_options::overwrite_existing);
    c.damage(*this);
    try {
      auto t = Table::open(dbf);
      t->setOrder(0);
      // Open alone may not touch a bad memo pointer, so every document memo is read in natural
      // order. Reaching ADD_FAILURE means no error came at all.
      for (bool ok = t->first(); ok; ok = t->next()) t->memo("RTFDOC");
      ADD_FAILURE() << "no error";
    } catch (const DamagedFileError& e) {
      // The expected message only has to appear somewhere in what(). The dynamic_cast then
      // separates index damage, which can be rebuilt, from damage to the table or memo file.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(dynamic_cast<const IndexDamagedError*>(&e) != nullptr, c.indexError) << e.what();
    }
  }
}

// Records changed behind the index's back: opening reads headers only, so
// the index check finds it (and open rebuilds an index left marked).
TEST_F(DamagedFilesTest, TheIndexCheckFindsAnIndexOutOfStepWithItsRecords) {
  struct Case {
    const char* what;
    std::function<void(DamagedFilesTest&)> damage;
  };
  // The first case skips the one-byte deletion mark so that "Changed" overwrites the start of
  // record 8's first field. The second puts '*' into record 3's mark. The third deletes record 4
  // through the table, so the tags drop it, then blanks its mark on disk, so the record reads as
  // live but no tag holds it.
  const Case cases[] = {
      {"a key changed", [](DamagedFilesTest& f) { patch(f.dbf, f.headerLength + 7 * f.recordLength + 1, "Changed"); }},
      {"a record deleted", [](DamagedFilesTest& f) { patch(f.dbf, f.headerLength + 2 * f.recordLength, "*"); }},
      {"a record recalled", [](DamagedFilesTest& f) {
         auto t = Table::open(f.dbf);
         t->go(4);
         t->deleteRecord();
         t->close();
         patch(f.dbf, f.headerLength + 3 * f.recordLength, " ");
       }},
  };
  // Only the table and index are kept, because no case here touches the memo file; both are
  // written back before each case.
  std::string pristine = test::readFile(dbf), pristineCdx = test::readFile(cdx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(dbf, pristine);
    test::writeFile(cdx, pristineCdx);
    c.damage(*this);
    auto t = Table::open(dbf);
    // Open reads headers only, so the mismatch shows up here and not as an exception.
    auto problems = t->verifyIndex();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("does not match"), std::string::npos) << problems[0];
    // For this table, check() reports exactly the index problems and adds nothing of its own.
    EXPECT_EQ(t->check(), problems);
    t->close();
    // The same index marked as in the middle of a change is rebuilt at open.
    patch(cdx, 496, "QVXW");
    // With "QVXW" at offset 496 the index counts as caught in the middle of a change. Open
    // rebuilds it from the damaged records, so indexRepair reports "rebuilt" and the new tags pass
    // the check.
    t = Table::open(dbf);
    EXPECT_NE(t->indexRepair().find("rebuilt"), std::string::npos);
    EXPECT_TRUE(t->verifyIndex().empty());
  }
}

// Record 6's memo pointer, its last ten bytes, is set to block 999999. check() reports this as one
// entry naming the 1-based record instead of throwing on it.
TEST_F(DamagedFilesTest, CheckListsMemoDamageWithoutStopping) {
  patch(dbf, headerLength + 5 * recordLength + 1 + 50 + 1 + 8 + 5 + 35 + 25 + 2 + 100 + 10, "    999999");
  auto t = Table::open(dbf);
  auto problems = t->check();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("record 6"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace qvx::xbase
