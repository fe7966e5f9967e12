// Writes the system refuses (a full disk, a failing drive), made to fail
// through the file layer's test seam: the change is refused with IoError
// and the table, its memos and its index stay as they were, or the index is
// made whole again.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/FileIo.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;

class WriteFaultTest : public testing::Test {
 protected:
  test::TempHome home;
  fs::path dbf = home.path() / "QVX.DBF";
  fs::path pristine = home.path() / "pristine";

  void SetUp() override {
    Table::create(dbf, test::faxFields());
    auto t = Table::open(dbf);
    for (int i = 0; i < 300; ++i) {
      t->append();
      t->setText("RECIPIENT", "Recipient " + std::to_string(i * 7919 % 300));
      t->setDate("DATESENT", "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15");
      t->setMemo("RTFDOC", "{\\rtf1 fax " + std::to_string(i) + "}");
      t->post();
    }
    t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
    t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
    t->close();
    fs::create_directory(pristine);
    for (const char* f : {"QVX.DBF", "QVX.FPT", "QVX.CDX"}) fs::copy_file(home.path() / f, pristine / f);
  }
  void TearDown() override { setWriteFaultHook({}); }

  void restore() {
    for (const char* f : {"QVX.DBF", "QVX.FPT", "QVX.CDX"})
      fs::copy_file(pristine / f, home.path() / f, fs::copy_options::overwrite_existing);
  }
  // Writes to the file named name fail with EIO once `allowed` more of them went through.
  static void failWrites(const std::string& name, int allowed) {
    setWriteFaultHook([name, allowed](const fs::path& file) mutable {
      if (file.filename() != name) return 0;
      return allowed-- > 0 ? 0 : EIO;
    });
  }
  // What the table shows: both orders, every recipient and memo, and the deletion marks.
  static std::string snapshot(Table& t) {
    std::string out;
    for (const char* order : {"DATESENT", "RECIPIENT"}) {
      t.setOrder(order);
      for (uint32_t r : test::walk(t)) out += std::to_string(r) + " ";
    }
    for (uint32_t r = 1; r <= t.recCount(); ++r)
      out += t.text(r, "RECIPIENT") + t.text(r, "RTFDOC") + (t.deleted(r) ? "*" : "") + ";";
    return out;
  }
};

TEST_F(WriteFaultTest, AFailedChangeLeavesTableMemosAndIndexAsTheyWere) {
  struct Case {
    const char* what;
    const char* file;
    int allowed;
    std::function<void(Table&)> change;
  };
  auto edit = [](Table& t) {
    t.go(7);
    t.setText("RECIPIENT", "Aaron first");
    t.setMemo("RTFDOC", "{\\rtf1 changed}");
    t.post();
  };
  auto append = [](Table& t) {
    t.append();
    t.setText("RECIPIENT", "Zed");
    t.setMemo("RTFDOC", "{\\rtf1 new}");
    t.post();
  };
  auto remove = [](Table& t) {
    t.go(7);
    t.deleteRecord();
  };
  const Case cases[] = {
      {"deleting: the table refuses", "QVX.DBF", 0, remove},
      {"deleting: the index refuses its mark", "QVX.CDX", 0, remove},
      {"editing: the table refuses", "QVX.DBF", 0, edit},
      {"editing: the memo file refuses", "QVX.FPT", 0, edit},
      {"appending: the record goes in, the record count does not", "QVX.DBF", 1, append},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore();
    auto t = Table::open(dbf);
    t->setDeletedHidden(true);
    const std::string before = snapshot(*t);
    failWrites(c.file, c.allowed);
    EXPECT_THROW(c.change(*t), IoError);
    setWriteFaultHook({});
    t->cancel();
    EXPECT_EQ(snapshot(*t), before);
    EXPECT_TRUE(t->check().empty());
    t->close();
    t = Table::open(dbf);
    t->setDeletedHidden(true);
    EXPECT_EQ(t->indexRepair(), "");
    EXPECT_EQ(snapshot(*t), before);
    EXPECT_TRUE(t->check().empty());
  }
}

// The record went in but an index page did not: the pages are written
// later, or, if that fails too, the mark left in the index has the next
// open rebuild it.
TEST_F(WriteFaultTest, IndexPagesThatCannotBeWrittenAreWrittenLaterOrRebuilt) {
  for (bool closeFails : {false, true}) {
    SCOPED_TRACE(closeFails ? "still failing at close" : "written at close");
    restore();
    auto t = Table::open(dbf);
    failWrites("QVX.CDX", 1);  // the mark goes in, the pages do not
    t->go(7);
    EXPECT_THROW(t->deleteRecord(), IoError);
    if (!closeFails) setWriteFaultHook({});
    if (closeFails) EXPECT_THROW(t->close(), IoError);
    else t->close();
    setWriteFaultHook({});
    t = Table::open(dbf);
    EXPECT_EQ(t->indexRepair().empty(), !closeFails);
    EXPECT_TRUE(t->deleted(7));
    EXPECT_TRUE(t->check().empty());
    t->setOrder("RECIPIENT");
    auto order = test::walk(*t);
    EXPECT_EQ(std::count(order.begin(), order.end(), 7u), 0);
    EXPECT_EQ(order.size(), 299u);
  }
}

}  // namespace
}  // namespace qvx::xbase
