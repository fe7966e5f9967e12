// The fax log tables: creation, first-open tags, the view query,
// calculated fields, close and reopen, and damaged or missing indexes.
#include <gtest/gtest.h>

#include <functional>

#include "faxlog/FaxLogTable.h"
#include "faxlog/RebuildIndexes.h"
#include "support/TempHome.h"

namespace qvx::faxlog {
namespace {
namespace fs = std::filesystem;

// One row per log table: its file, its fields written as name, type letter and width, and the
// single tag expected after the first open.
struct TableCase {
  LogTable which;
  const char* file;
  std::vector<std::string> fields;
  const char* tag;
  const char* key;
  bool descending;
  bool orderActive;  // the tag is the order right after open
};

const TableCase kTables[] = {
    {LogTable::Outgoing, "QVX.DBF",
     {"SUBJECT C50", "SENT L1", "DATESENT D8", "TIMESENT C5", "RECIPIENT C35", "PHONE C25", "PAGES N2", "LASTRESULT C100",
      "RTFCOVER M10", "RTFDOC M10"},
     "DATESENT", "DTOS(DATESENT)+TIMESENT", true, true},
    {LogTable::Received, "QVXREC.DBF",
     {"DATEREC D8", "TIMEREC C5", "FROM C20", "PAGES N2", "FAXFILE C12", "NOTES C60"},
     "DATETIME", "DTOS(DATEREC)+TIMEREC", true, true},
    {LogTable::Cover, "QVXCOV.DBF", {"DESCRIPT C35", "COVER M10"}, "DESCRIPT", "DESCRIPT", false, true},
    {LogTable::PhoneBook, "QVXPB.DBF", {"NAME C35", "PHONE C25"}, "NAME", "UPPER(NAME)", false, true},
};

TEST(FaxLogTableTest, FirstOpenCreatesTablesWithTheirFieldsAndFirstTag) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.file);
    test::TempHome home;
    FaxLogTable log(c.which, home.path());
    ASSERT_TRUE(log.open()) << log.lastError();
    EXPECT_TRUE(fs::exists(home.path() / c.file));
    std::vector<std::string> fields;
    for (const auto& f : log.table().fields())
      fields.push_back(f.name + " " + static_cast<char>(f.type) + std::to_string(f.width));
    EXPECT_EQ(fields, c.fields);
    auto tags = log.table().tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, c.tag);
    EXPECT_EQ(tags[0].keyExpression, c.key);
    EXPECT_EQ(tags[0].descending, c.descending);
    // Every first-open tag carries the same filter, and the view query matches it, so deleted
    // records are hidden both in index order and in the view.
    EXPECT_EQ(tags[0].forExpression, ".not. deleted()");
    EXPECT_EQ(log.table().orderTagName(), c.tag);
    EXPECT_EQ(log.table().query(), ".not. deleted()");
    EXPECT_TRUE(log.table().deletedHidden());
  }
}

TEST(FaxLogTableTest, StartupCheckAsksUntilTheIndexesAreRebuilt) {
  test::TempHome home;
  FaxLogTable outgoing(LogTable::Outgoing, home.path()), received(LogTable::Received, home.path());
  ASSERT_TRUE(outgoing.open());
  ASSERT_TRUE(received.open());
  // After the first open only the first-open tag exists. needsReindex stays true until
  // rebuildIndexes has run for both tables.
  EXPECT_TRUE(needsReindex(outgoing, received));
  std::vector<std::string> steps;
  RebuildResult result = rebuildIndexes(outgoing, received, home.path(), [&](const std::string& s) { steps.push_back(s); });
  EXPECT_TRUE(result.completed) << result.error;
  EXPECT_FALSE(needsReindex(outgoing, received));
  // A lost index file comes back with the first-open tag only, and the question returns.
  outgoing.close();
  fs::remove(home.path() / "QVX.CDX");
  ASSERT_TRUE(outgoing.open());
  ASSERT_EQ(outgoing.table().tags().size(), 1u);
  EXPECT_EQ(outgoing.table().tags()[0].keyExpression, "DTOS(DATESENT)+TIMESENT");
  EXPECT_TRUE(needsReindex(outgoing, received));
}

TEST(FaxLogTableTest, CalculatedFieldsAndHiddenDeletedRecords) {
  test::TempHome home;
  FaxLogTable log(LogTable::Outgoing, home.path());
  ASSERT_TRUE(log.open());
  auto& t = log.table();
  for (bool sent : {true, false, true}) {
    t.append();
    t.setText("SUBJECT", sent ? "sent" : "waiting");
    t.setLogical("SENT", sent);
    t.post();
  }
  t.go(1);
  EXPECT_EQ(log.displayText("SentYesNo"), "Yes");
  // The calculated fields give three-character text, so "No" is padded to "No ".
  EXPECT_EQ(log.displayText("ISDELETED"), "No ");
  EXPECT_EQ(log.displayText("SUBJECT"), "sent");
  t.go(2);
  EXPECT_EQ(log.displayText("SentYesNo"), "No ");
  t.deleteRecord();
  EXPECT_EQ(log.displayText("ISDELETED"), "Yes");
  // The deleted record is hidden from the query count but is still one of the table's 3 records.
  EXPECT_EQ(t.queryRecCount(), 2u);
  EXPECT_EQ(t.recCount(), 3u);
  FaxLogTable rec(LogTable::Received, home.path());
  // The received table has ISDELETED as a calculated field but not SentYesNo, whose value comes
  // from the outgoing table's SENT field.
  EXPECT_TRUE(rec.isCalculated("ISDELETED"));
  EXPECT_FALSE(rec.isCalculated("SentYesNo"));
}

TEST(FaxLogTableTest, CloseAndOpenKeepsTheRecord) {
  test::TempHome home;
  FaxLogTable log(LogTable::Received, home.path());
  ASSERT_TRUE(log.open());
  auto& t = log.table();
  for (int i = 1; i <= 4; ++i) {
    t.append();
    // Dates are set as YYYYMMDD text, here 20240101 to 20240104.
    t.setDate("DATEREC", "2024010" + std::to_string(i));
    t.setText("FROM", "Sender " + std::to_string(i));
    t.post();
  }
  t.go(3);
  t.setText("NOTES", "remember me");
  t.post();
  // The record number, the posted NOTES change and the query all survive a close and reopen.
  log.closeAndOpen();
  ASSERT_TRUE(log.isOpen());
  EXPECT_EQ(log.table().recNo(), 3u);
  EXPECT_EQ(log.table().text("NOTES"), "remember me");
  EXPECT_EQ(log.table().query(), ".not. deleted()");
}

TEST(FaxLogTableTest, AStaleIndexIsSetAsideAndMadeAgain) {
  test::TempHome home;
  {
    FaxLogTable log(LogTable::PhoneBook, home.path());
    ASSERT_TRUE(log.open());
    for (const char* name : {"Zoe", "adam"}) {
      log.table().append();
      log.table().setText("NAME", name);
      log.table().post();
    }
  }
  // Another program changed a name without its index.
  std::string bytes = test::readFile(home.path() / "QVXPB.DBF");
  // The offset lands on the start of the first record's NAME, so "Zoe" becomes "Amy" while the
  // index still holds the old key, as the name order checked below shows.
  bytes.replace(32 + 2 * 32 + 2 + 1, 3, "Amy");
  test::writeFile(home.path() / "QVXPB.DBF", bytes);
  FaxLogTable log(LogTable::PhoneBook, home.path());
  ASSERT_TRUE(log.open()) << log.lastError();
  // On open, the stale index is renamed with .bad added, and a new one is made, with the reason
  // kept in indexRepair().
  EXPECT_TRUE(fs::exists(home.path() / "QVXPB.CDX.bad"));
  ASSERT_TRUE(log.indexRepair());
  EXPECT_NE(log.indexRepair()->problem.find("does not match"), std::string::npos) << log.indexRepair()->problem;
  std::vector<std::string> names;
  for (bool ok = log.table().first(); ok; ok = log.table().next()) names.push_back(log.table().text("NAME"));
  // The rebuilt index sorts by UPPER(NAME), so "adam" (ADAM) comes before "Amy" (AMY).
  EXPECT_EQ(names, (std::vector<std::string>{"adam", "Amy"}));
  EXPECT_TRUE(log.table().check().empty());
}

// A damaged index never keeps the table from opening: it is set aside, made
// again from the table with the full set of tags, and reported once.
TEST(FaxLogTableTest, ADamagedIndexIsSetAsideRebuiltAndReportedOnce) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& cdx)> damage;
    bool setAside;  // an index left marked in the middle of a change is only rebuilt
  };
  // Four ways to damage the index. The first three set the file aside as .bad, while the one
  // marked as left in the middle of a change is rebuilt in place without a .bad copy.
  const Case cases[] = {
      {"not an index", [](const fs::path& cdx) { test::writeFile(cdx, "this is not an index"); }, true},
      {"truncated", [](const fs::path& cdx) { fs::resize_file(cdx, 1500); }, true},
      {"a node pointer out of the file",
       [](const fs::path& cdx) {
         std::string bytes = test::readFile(cdx);
         // Overwrites four bytes at offset 1024 with a pointer far beyond the end of the file.
         bytes.replace(1024, 4, std::string("\x00\xfe\xff\x7f", 4));
         test::writeFile(cdx, bytes);
       },
       true},
      {"left in the middle of a change",
       [](const fs::path& cdx) {
         std::string bytes = test::readFile(cdx);
         // The four bytes at 496 become "QVXW", which the open takes as an index left in the
         // middle of a change.
         bytes.replace(496, 4, "QVXW");
         test::writeFile(cdx, bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempHome home;
    {
      FaxLogTable outgoing(LogTable::Outgoing, home.path()), received(LogTable::Received, home.path());
      ASSERT_TRUE(outgoing.open());
      ASSERT_TRUE(received.open());
      for (const char* subject : {"one", "two", "three"}) {
        outgoing.table().append();
        outgoing.table().setText("SUBJECT", subject);
        outgoing.table().post();
      }
      // The test runs a full rebuild first, so the damaged file held all four tags. The repair
      // must bring back that full set, not just the first-open tag.
      ASSERT_TRUE(rebuildIndexes(outgoing, received, home.path(), nullptr).completed);
    }
    const fs::path cdx = home.path() / "QVX.CDX";
    c.damage(cdx);
    // A copy of the damaged bytes is kept, so the .bad file can be compared with it byte for byte.
    const std::string damaged = test::readFile(cdx);
    FaxLogTable log(LogTable::Outgoing, home.path());
    ASSERT_TRUE(log.open()) << log.lastError();
    ASSERT_TRUE(log.indexRepair());
    EXPECT_NE(log.indexRepair()->problem.find("QVX.CDX"), std::string::npos) << log.indexRepair()->problem;
    if (c.setAside) {
      EXPECT_EQ(log.indexRepair()->setAside, home.path() / "QVX.CDX.bad");
      EXPECT_EQ(test::readFile(home.path() / "QVX.CDX.bad"), damaged);
    } else {
      EXPECT_TRUE(log.indexRepair()->setAside.empty());
    }
    std::vector<std::string> tags;
    for (const auto& tag : log.table().tags()) tags.push_back(tag.name);
    EXPECT_EQ(tags, (std::vector<std::string>{"DATESENT", "DATEND", "SUBJECT", "RECIPIENT"}));
    EXPECT_EQ(log.table().queryRecCount(), 3u);
    EXPECT_TRUE(log.table().check().empty());
    log.close();
    ASSERT_TRUE(log.open());
    // The repair report belongs to the open that made the repair, so the next open, on a sound
    // index, has none.
    EXPECT_FALSE(log.indexRepair());  // told once
  }
}

// A damaged table or memo file is reported by name and left as it is.
TEST(FaxLogTableTest, ADamagedTableOrMemoFileIsNamedAndLeftAlone) {
  struct Case {
    const char* file;
    std::function<void(std::string& bytes)> damage;
  };
  const Case cases[] = {
      {"QVX.DBF", [](std::string& bytes) { bytes[10] = '\x11'; }},  // the record length
      {"QVX.DBF", [](std::string& bytes) { bytes.resize(300); }},
      {"QVX.FPT", [](std::string& bytes) { bytes.resize(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TempHome home;
    {
      FaxLogTable log(LogTable::Outgoing, home.path());
      ASSERT_TRUE(log.open());
      log.table().append();
      log.table().setMemo("RTFDOC", "{\\rtf1 a fax}");
      log.table().post();
    }
    std::string bytes = test::readFile(home.path() / c.file);
    c.damage(bytes);
    test::writeFile(home.path() / c.file, bytes);
    // Both files are read after the damage, so the test can show the failed open changed neither
    // of them.
    const std::string table = test::readFile(home.path() / "QVX.DBF"), memos = test::readFile(home.path() / "QVX.FPT");
    FaxLogTable log(LogTable::Outgoing, home.path());
    EXPECT_FALSE(log.open());
    // The error names the damaged file, QVX.DBF or QVX.FPT, rather than giving a general failure.
    EXPECT_NE(log.lastError().find(c.file), std::string::npos) << log.lastError();
    EXPECT_EQ(test::readFile(home.path() / "QVX.DBF"), table);
    EXPECT_EQ(test::readFile(home.path() / "QVX.FPT"), memos);
  }
}

TEST(FaxLogTableTest, OpenFailsCleanlyWhenTheTableCannotBeMadeOrOpened) {
  test::TempHome home;
  FaxLogTable missingDir(LogTable::Outgoing, home.path() / "no" / "such" / "dir");
  EXPECT_FALSE(missingDir.open());
  EXPECT_FALSE(missingDir.lastError().empty());
  test::writeFile(home.path() / "QVXREC.DBF", "garbage, not a table");
  FaxLogTable garbage(LogTable::Received, home.path());
  EXPECT_FALSE(garbage.open());
  EXPECT_NE(garbage.lastError().find("QVXREC.DBF"), std::string::npos) << garbage.lastError();
  FaxLogTable first(LogTable::Outgoing, home.path()), second(LogTable::Outgoing, home.path());
  ASSERT_TRUE(first.open());
  // A second object opening the same table while the first holds it fails, and its error says the
  // table is in use.
  EXPECT_FALSE(second.open());
  EXPECT_NE(second.lastError().find("in use"), std::string::npos) << second.lastError();
}

}  // namespace
}  // namespace qvx::faxlog
