// The table engine on real files in a temporary directory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;
using test::walk;

struct Fax {
  const char* subject;
  const char* date;
  const char* time;
  const char* recipient;
};

// Appends faxes; returns the table positioned anywhere.
void addFaxes(Table& t, std::initializer_list<Fax> faxes) {
  // SENT is set exactly when the date is non-empty, so "" marks a fax as not sent.
  for (const Fax& f : faxes) {
    t.append();
    t.setText("SUBJECT", f.subject);
    t.setDate("DATESENT", f.date);
    t.setText("TIMESENT", f.time);
    t.setText("RECIPIENT", f.recipient);
    t.setLogical("SENT", f.date[0] != 0);
    t.post();
  }
}

class TableTest : public testing::Test {
 protected:
  test::TempHome home;
  fs::path dbf = home.path() / "QVX.DBF";

  // Creates the ten-field table with its memo file but no index; the trailing comments give each
  // fax's record number.
  std::unique_ptr<Table> makeFaxTable() {
    Table::create(dbf, test::faxFields());
    auto t = Table::open(dbf);
    addFaxes(*t, {{"Invoice", "20240305", "09:30", "smith"},      // 1
                  {"budget", "20240305", "08:00", "Miller"},       // 2
                  {"Agenda", "", "", "adams"},                     // 3 (not sent)
                  {"zebra", "20231231", "23:59", "Smith"},         // 4
                  {"Minutes", "20240101", "12:00", "brown"}});     // 5
    return t;
  }
};

TEST_F(TableTest, CreatesTheFieldsInOrderAndReadsThemBack) {
  auto t = makeFaxTable();
  ASSERT_EQ(t->fields().size(), 10u);
  EXPECT_EQ(t->fields()[2].name, "DATESENT");
  EXPECT_EQ(t->fields()[8].type, FieldType::Memo);
  EXPECT_TRUE(fs::exists(home.path() / "QVX.FPT"));
  // No index file exists until the first indexTag.
  EXPECT_FALSE(fs::exists(home.path() / "QVX.CDX"));
  t->go(1);
  // go() and then setNumber edit record 1; post writes it, and after reopening PAGES reads back as
  // the number 12 and as the text "12".
  t->setNumber("PAGES", 12);
  t->post();
  t->close();
  t = Table::open(dbf);
  EXPECT_EQ(t->recCount(), 5u);
  t->go(1);
  EXPECT_EQ(t->text("SUBJECT"), "Invoice");
  EXPECT_EQ(t->date("DATESENT"), "20240305");
  EXPECT_TRUE(t->logical("SENT"));
  EXPECT_EQ(t->number("PAGES"), 12);
  EXPECT_EQ(t->text("PAGES"), "12");
  t->go(3);
  EXPECT_EQ(t->date("DATESENT"), "");
  EXPECT_FALSE(t->logical("SENT"));
  // PAGES holds two digits, so 100 is refused. 20240230 is refused because February has no 30th.
  EXPECT_THROW(t->setNumber("PAGES", 100), XbaseError);  // two digits only
  EXPECT_THROW(t->setDate("DATESENT", "20240230"), XbaseError);
  EXPECT_THROW(t->text("NOSUCH"), XbaseError);
}

// Views paint rows by record number without moving the table.
TEST_F(TableTest, FieldsOfAnyRecordAreReadWithoutMoving) {
  auto t = makeFaxTable();
  t->indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t->go(2);
  t->deleteRecord();
  // The new SUBJECT tag is the current order. Its FOR condition drops deleted record 2 ("budget"),
  // so first() lands on Agenda, record 3.
  t->first();
  const uint32_t current = t->recNo();
  t->edit();
  t->setText("SUBJECT", "pending");
  // text(r, field) reads what is stored for record r, and record 6 does not exist, so 913 throws.
  EXPECT_EQ(t->text(4, "SUBJECT"), "zebra");
  EXPECT_EQ(t->text(1, "DATESENT"), "20240305");
  EXPECT_EQ(t->value(5, "SENT").logical, true);
  EXPECT_EQ(t->text(current, "SUBJECT"), "Agenda");  // what is stored, not the pending change
  EXPECT_TRUE(t->deleted(2));
  EXPECT_FALSE(t->deleted(3));
  EXPECT_THROW(t->text(6, "SUBJECT"), XbaseError);
  EXPECT_EQ(t->recNo(), current);
  EXPECT_TRUE(t->editing());
  EXPECT_EQ(t->text("SUBJECT"), "pending");
}

TEST_F(TableTest, TagsOrderByTheirKeysInBothDirections) {
  auto t = makeFaxTable();
  // The DATESENT keys are 2024030509:30 (1), 2024030508:00 (2), 2024010112:00 (5), 2023123123:59
  // (4), and spaces for 3. Blanks sort lowest, so descending puts record 3 last.
  t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
  t->indexTag("DATEND", "DTOS(DATESENT)+TIMESENT", false, ".not. deleted()");
  t->indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
  t->indexTag("DATEONLY", "datesent", true, ".not. deleted()");
  struct Expect {
    const char* tag;
    std::vector<uint32_t> order;
  };
  const Expect cases[] = {
      {"DATESENT", {1, 2, 5, 4, 3}},     // newest first, empty date last
      {"DATEND", {3, 4, 5, 2, 1}},
      {"SUBJECT", {3, 2, 1, 5, 4}},      // capitals: Agenda, budget, Invoice, Minutes, zebra
      {"RECIPIENT", {3, 5, 2, 1, 4}},    // ADAMS BROWN MILLER SMITH SMITH (equal keys by record)
      {"DATEONLY", {2, 1, 5, 4, 3}},     // date alone: equal dates in reverse record order
  };
  // Pass 0 walks the tags as built in memory. Closing and reopening makes pass 1 read the same
  // tags from the file.
  for (int pass = 0; pass < 2; ++pass) {  // in memory, then as read back from the file
    for (const Expect& c : cases) {
      SCOPED_TRACE(std::string(c.tag) + (pass ? " reopened" : ""));
      t->setOrder(c.tag);
      EXPECT_EQ(walk(*t), c.order);
      EXPECT_EQ(t->visibleRecords(), c.order);
      std::vector<uint32_t> backwards;
      // Walking back from last() must give exactly the reverse of the forward walk.
      for (bool ok = t->last(); ok; ok = t->prior()) backwards.push_back(t->recNo());
      EXPECT_EQ(backwards, std::vector<uint32_t>(c.order.rbegin(), c.order.rend()));
    }
    t->close();
    t = Table::open(dbf);
  }
  // tagArea counts from 1 in creation order and matches names regardless of case; an unknown name
  // gives 0.
  EXPECT_EQ(t->tagArea("datesent"), 1);  // tags in creation order: DATESENT DATEND SUBJECT ...
  EXPECT_EQ(t->tagArea("DATEONLY"), 5);
  EXPECT_EQ(t->tagArea("NONE"), 0);
  // Order 0 is natural order, by record number.
  t->setOrder(0);
  EXPECT_EQ(t->indexOrd(), 0);
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(TableTest, IndexesFollowAppendEditAndDelete) {
  auto t = makeFaxTable();
  t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
  t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
  t->go(3);
  // Deleting record 3 without a post is enough for the FOR condition to drop it from both tags.
  t->deleteRecord();     // FOR condition drops it from both tags
  t->go(5);
  t->setText("RECIPIENT", "Zimmer");
  t->setDate("DATESENT", "20250101");
  t->post();
  // RECIPIENT becomes AARON 6, MILLER 2, SMITH 1, SMITH 4 (equal keys by record), ZIMMER 5.
  // DATESENT descending puts 20250101 first, then the three faxes of 20240305 by time (09:30,
  // 09:00, 08:00), then 20231231.
  addFaxes(*t, {{"New", "20240305", "09:00", "Aaron"}});  // 6
  t->setOrder("RECIPIENT");
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{6, 2, 1, 4, 5}));
  t->setOrder("DATESENT");
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{5, 1, 6, 2, 4}));
  EXPECT_TRUE(t->check().empty());
  t->close();
  t = Table::open(dbf);  // the file agrees (open compares every key with the records)
  EXPECT_TRUE(t->check().empty());
  t->go(3);
  // After the reopen, recall returns ADAMS to the RECIPIENT tag, right after AARON.
  t->recall();
  t->setOrder("RECIPIENT");
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{6, 3, 2, 1, 4, 5}));
}

TEST_F(TableTest, QueryAndDeletedSettingHideRecords) {
  auto t = makeFaxTable();
  t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
  t->go(2);
  t->deleteRecord();
  // Natural order shows the deleted record until hidden.
  t->setOrder(0);
  // Natural order has no FOR condition, so deleted record 2 still counts among the five.
  EXPECT_EQ(walk(*t).size(), 5u);
  t->setDeletedHidden(true);
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{1, 3, 4, 5}));
  t->setDeletedHidden(false);
  t->setQuery(".not. deleted()");
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(t->queryRecCount(), 4u);
  // "MI" occurs in SMITH (records 1 and 4), MILLER (2) and the subject MINUTES (5). Record 2 shows
  // again because deleted records are no longer hidden and this query does not exclude them.
  t->setQuery("\"MI\"$ALLTRIM(UPPER(RECIPIENT)) .or. \"MI\"$UPPER(SUBJECT)");
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{1, 2, 4, 5}));  // smith, Miller, Smith, Minutes
  // A query must give a logical value and name only existing fields; both refusals leave the
  // previous query in place.
  EXPECT_THROW(t->setQuery("UPPER(RECIPIENT)"), ExpressionError);
  EXPECT_THROW(t->setQuery("NOFIELD = 1"), ExpressionError);
  t->setQuery("");
  EXPECT_EQ(t->queryRecCount(), 5u);
  // Deleting the current record while walking a tag still reaches the next one.
  t->setDeletedHidden(true);
  t->setOrder("DATESENT");
  ASSERT_TRUE(t->first());
  EXPECT_EQ(t->recNo(), 1u);
  // The DATESENT walk runs 1, 2, 5, 4, 3, and record 2 is deleted and hidden. After record 1 is
  // deleted while current, next() still moves on from its old place and reaches 5.
  t->deleteRecord();
  ASSERT_TRUE(t->next());
  EXPECT_EQ(t->recNo(), 5u);
}

TEST_F(TableTest, PendingChangesArePostedWhenMovingAndDroppedByCancel) {
  auto t = makeFaxTable();
  t->indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t->go(1);
  // setText on a record not being edited starts an edit, and moving with next() posts it.
  t->setText("SUBJECT", "Aaa first");
  t->next();  // posts
  t->go(2);
  t->setMemo("RTFDOC", "kept");
  // append posts the pending memo of record 2 before starting the new record; cancel then discards
  // that new record, so the count stays at 5.
  t->append();  // posts record 2, starts a new one
  t->setText("SUBJECT", "dropped");
  t->cancel();
  t->go(3);
  t->setText("SUBJECT", "Also dropped");
  t->cancel();
  t->append();
  t->setText("SUBJECT", "never posted");
  // The unposted appended record is only discarded, so the record count stays 5 and no deleted
  // record is written.
  t->deleteRecord();  // deleting an unposted record only drops it (the current record stays)
  EXPECT_EQ(t->recCount(), 5u);
  t->go(1);
  EXPECT_EQ(t->text("SUBJECT"), "Aaa first");
  t->go(2);
  EXPECT_EQ(t->memo("RTFDOC"), "kept");
  t->go(3);
  EXPECT_EQ(t->text("SUBJECT"), "Agenda");
  EXPECT_FALSE(t->deleted());
  // "Aaa first" now leads the SUBJECT order.
  EXPECT_EQ(t->visibleRecords().front(), 1u);
  EXPECT_TRUE(t->check().empty());
}

TEST_F(TableTest, MemosRoundTripByteForByte) {
  auto t = makeFaxTable();
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  // All 256 byte values decoded from cp1252 into UTF-8: memos are handed over as UTF-8 and stored
  // in the table's code page.
  const std::string every = CodePage::cp1252().toUtf8(binary);  // every character the table's code page holds
  // With an 8-byte head in 64-byte blocks, 56 bytes fill one block exactly (56 + 8 = 64), and 57
  // bytes spill one byte into a second.
  const std::vector<std::string> memos = {
      "",                                   // no block at all
      "{\\rtf1 one block}",                  // well within one 64-byte block
      std::string(56, 'x'),                 // exactly one block with its 8-byte head
      std::string(57, 'y'),                 // one byte into a second block
      every + std::string(70000, 'z') + every,  // many blocks, every byte value
  };
  for (size_t i = 0; i < memos.size(); ++i) {
    t->go(static_cast<uint32_t>(i + 1));
    t->setMemo("RTFDOC", memos[i]);
    // The memos are assigned crosswise, so each record carries two different sizes and every size
    // appears in both memo fields.
    t->setMemo("RTFCOVER", memos[memos.size() - 1 - i]);
    t->post();
  }
  t->close();
  t = Table::open(dbf);
  for (size_t i = 0; i < memos.size(); ++i) {
    t->go(static_cast<uint32_t>(i + 1));
    EXPECT_TRUE(t->memo("RTFDOC") == memos[i]) << "record " << i + 1;
    EXPECT_TRUE(t->memo("RTFCOVER") == memos[memos.size() - 1 - i]) << "record " << i + 1;
  }
  // A changed memo goes to new blocks, never over the old text (which a
  // crash could otherwise leave half written).
  std::string fptBefore = test::readFile(home.path() / "QVX.FPT");
  t->go(5);
  t->setMemo("RTFDOC", "short now");
  t->post();
  t->go(2);
  t->setMemo("RTFDOC", std::string(1000, 'q'));
  t->post();
  std::string fptAfter = test::readFile(home.path() / "QVX.FPT");
  EXPECT_GT(fptAfter.size(), fptBefore.size());
  // The first 512 bytes are left out of the comparison, so only that region may change. Everything
  // after it must be byte-for-byte what it was, which shows that both new texts went to newly
  // added blocks.
  EXPECT_TRUE(fptAfter.compare(512, fptBefore.size() - 512, fptBefore, 512) == 0);
  t->go(5);
  EXPECT_EQ(t->memo("RTFDOC"), "short now");
  t->go(2);
  EXPECT_EQ(t->memo("RTFDOC"), std::string(1000, 'q'));
  // Memo to file and back: the stored bytes.
  fs::path file = home.path() / "Eraseme.rtf";
  t->go(1);
  t->setMemo("RTFCOVER", memos[4]);
  t->post();
  t->memoToFile("RTFCOVER", file);
  // The file holds the stored cp1252 bytes, the raw binary string, not the UTF-8 text.
  EXPECT_TRUE(test::readFile(file) == binary + std::string(70000, 'z') + binary);
  t->go(3);
  // Reading the file back decodes it to UTF-8 again, so the memo equals memos[4].
  t->fileToMemo("RTFDOC", file);
  t->post();
  EXPECT_TRUE(t->memo("RTFDOC") == memos[4]);
  EXPECT_TRUE(t->check().empty());
}

TEST_F(TableTest, PackRemovesDeletedRecordsAndKeepsOrderAndMemos) {
  auto t = makeFaxTable();
  for (uint32_t r = 1; r <= 5; ++r) {
    t->go(r);
    // Memo sizes grow with the record: record 5 gets "document 5" plus 500 dots.
    t->setMemo("RTFDOC", "document " + std::to_string(r) + std::string(r * 100, '.'));
    t->post();
  }
  t->indexTag("SUBJECT", "UPPER(SUBJECT)", false, ".not. deleted()");
  t->go(2);
  t->deleteRecord();
  t->go(4);
  t->deleteRecord();
  auto memoSize = fs::file_size(home.path() / "QVX.FPT");
  // Records 1, 3 and 5 survive as 1, 2 and 3, so old record 5's memo is now read at record 3. The
  // memo file must shrink.
  t->pack();
  EXPECT_EQ(t->recCount(), 3u);
  std::vector<std::string> subjects;
  t->setOrder(0);
  for (bool ok = t->first(); ok; ok = t->next()) {
    subjects.push_back(t->text("SUBJECT"));
    EXPECT_FALSE(t->deleted());
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"Invoice", "Agenda", "Minutes"}));
  t->go(3);
  EXPECT_EQ(t->memo("RTFDOC"), "document 5" + std::string(500, '.'));
  EXPECT_LT(fs::file_size(home.path() / "QVX.FPT"), memoSize);
  t->setOrder("SUBJECT");
  // AGENDA (2), INVOICE (1), MINUTES (3).
  EXPECT_EQ(walk(*t), (std::vector<uint32_t>{2, 1, 3}));
  t->close();
  // No working file of the pack may remain after close.
  for (const char* leftover : {"QVX.DBF.new", "QVX.DBF.pack", "QVX.FPT.new", "QVX.CDX.new"})
    EXPECT_FALSE(fs::exists(home.path() / leftover)) << leftover;
  t = Table::open(dbf);
  EXPECT_TRUE(t->check().empty());
}

TEST_F(TableTest, AnInterruptedPackLeavesOneWholeTable) {
  auto t = makeFaxTable();
  t->go(1);
  t->deleteRecord();
  t->close();
  std::string oldDbf = test::readFile(dbf);
  // Interrupted while writing the new files: the old table stays.
  test::writeFile(home.path() / "QVX.DBF.new", "half a table");
  test::writeFile(home.path() / "QVX.FPT.new", "half a memo file");
  // Stray .new files beside the table count as an unfinished pack. Open keeps the old five records
  // and removes the stray files.
  t = Table::open(dbf);
  EXPECT_EQ(t->recCount(), 5u);
  EXPECT_FALSE(fs::exists(home.path() / "QVX.DBF.new"));
  EXPECT_FALSE(fs::exists(home.path() / "QVX.FPT.new"));
  // Interrupted after the new files were complete: the next open finishes the pack.
  fs::path fpt = home.path() / "QVX.FPT";
  std::string oldFpt = test::readFile(fpt);
  // A real pack supplies finished packed files. The old files are then put back, with the packed
  // ones as QVX.DBF.pack and QVX.FPT.new, and open must complete the swap: four records, the
  // packed memo file, and no working files left.
  t->pack();
  t->close();
  std::string packedDbf = test::readFile(dbf);
  std::string packedFpt = test::readFile(fpt);
  test::writeFile(dbf, oldDbf);
  test::writeFile(fpt, oldFpt);
  test::writeFile(home.path() / "QVX.DBF.pack", packedDbf);
  test::writeFile(home.path() / "QVX.FPT.new", packedFpt);
  t = Table::open(dbf);
  EXPECT_EQ(t->recCount(), 4u);
  EXPECT_EQ(test::readFile(fpt), packedFpt);
  EXPECT_FALSE(fs::exists(home.path() / "QVX.DBF.pack"));
  EXPECT_FALSE(fs::exists(home.path() / "QVX.FPT.new"));
}

TEST_F(TableTest, ATableIsOpenedExclusively) {
  auto t = makeFaxTable();
  // A second open from the same process is refused while the first is held.
  EXPECT_THROW(Table::open(dbf), TableInUseError);
  // Another process gets the same clear refusal.
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  pid_t child = fork();
  // The child's exit code reports what its open did: 0 opened, 1 refused with "in use", 2 any
  // other error, 3 never set.
  if (child == 0) {
    int code = 3;
    try {
      Table::open(dbf);
      code = 0;
    } catch (const TableInUseError& e) {
      code = std::string(e.what()).find("in use") != std::string::npos ? 1 : 2;
    } catch (...) {
      code = 2;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // WEXITSTATUS is read without WIFEXITED, so a child killed by a signal would not fail this check
  // on that ground.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  t->close();
  // Once the table is closed, it can be opened again.
  EXPECT_NO_THROW(Table::open(dbf));
}

TEST_F(TableTest, ClosedIndexesCanBeDeletedAndRebuilt) {
  auto t = makeFaxTable();
  t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
  // closeIndexes lets the index file be removed while the table stays open. Afterwards there are
  // no tags and the order is natural.
  t->closeIndexes();
  fs::remove(t->indexPath());
  EXPECT_EQ(t->tags().size(), 0u);
  EXPECT_EQ(t->indexOrd(), 0);
  t->go(1);
  t->deleteRecord();
  // A pack without an open index must not create an index file.
  t->pack();
  EXPECT_FALSE(fs::exists(t->indexPath()));
  // indexTag creates a fresh index file and makes the new tag current, order 1.
  t->indexTag("DATESENT", "datesent", true, ".not. deleted()");
  EXPECT_EQ(t->indexOrd(), 1);
  t->close();
  // After reopening, the key expression, descending flag and FOR expression read back as they were
  // made.
  t = Table::open(dbf);
  ASSERT_EQ(t->tags().size(), 1u);
  EXPECT_EQ(t->tags()[0].keyExpression, "datesent");
  EXPECT_TRUE(t->tags()[0].descending);
  EXPECT_EQ(t->tags()[0].forExpression, ".not. deleted()");
}

}  // namespace
}  // namespace qvx::xbase
