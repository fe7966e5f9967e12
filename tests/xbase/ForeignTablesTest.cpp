// Fax log tables written by another xBase program: opened, walked in the
// order their index stores, every memo read, and still valid after writes.
#include <gtest/gtest.h>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/CdxTree.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;

class ForeignTablesTest : public testing::Test {
 protected:
  test::TempHome home;
  void SetUp() override { test::copyForeignTables(home.path()); }
};

TEST_F(ForeignTablesTest, EveryTagWalksInTheStoredOrder) {
  for (const char* name : {"QVX.DBF", "QVXREC.DBF", "QVXCOV.DBF", "QVXPB.DBF"}) {
    SCOPED_TRACE(name);
    // The order as the other program stored it, read leaf by leaf from the
    // index file.
    CdxFile stored(home.path() / (std::string(name).substr(0, std::string(name).size() - 3) + "CDX"));
    ASSERT_FALSE(stored.tags().empty());
    auto table = Table::open(home.path() / name);
    table->setDeletedHidden(true);
    for (size_t i = 0; i < stored.tags().size(); ++i) {
      const CdxTagHeader& tag = stored.tags()[i];
      SCOPED_TRACE(tag.name);
      std::vector<uint32_t> expected;
      CdxTree tree(stored, i);
      for (auto p = tree.first(); p.valid(); tree.next(p)) expected.push_back(p.recno());
      if (tag.descending) std::reverse(expected.begin(), expected.end());
      table->setOrder(tag.name);
      EXPECT_EQ(test::walk(*table), expected);
      EXPECT_EQ(expected.size(), table->queryRecCount());  // every tag holds all records but the deleted
    }
    EXPECT_TRUE(table->check().empty());
  }
}

TEST_F(ForeignTablesTest, ReadsFieldsAndEveryMemo) {
  auto table = Table::open(home.path() / "QVX.DBF");
  EXPECT_EQ(table->recCount(), 300u);
  table->go(1);
  EXPECT_TRUE(table->deleted());
  EXPECT_EQ(table->text("SUBJECT"), "Contract draft v1");
  EXPECT_EQ(table->date("DATESENT"), "20231106");
  EXPECT_EQ(table->text("TIMESENT"), "06:37");
  EXPECT_EQ(table->text("LASTRESULT"), "Sent OK - 2 pages");
  size_t longest = 0, empty = 0, accented = 0;
  table->setOrder(0);
  for (bool ok = table->first(); ok; ok = table->next()) {
    for (const char* memo : {"RTFCOVER", "RTFDOC"}) {
      std::string text = table->memo(memo);
      longest = std::max(longest, text.size());
      empty += text.empty() ? 1 : 0;
      accented += text.find("café ©") != std::string::npos ? 1 : 0;  // cp1252 in the file (no code page mark)
    }
  }
  EXPECT_GE(longest, 60000u);
  EXPECT_GT(empty, 0u);
  EXPECT_GT(accented, 0u);
}

TEST_F(ForeignTablesTest, StayValidAfterOurWrites) {
  fs::path dbf = home.path() / "QVX.DBF";
  auto table = Table::open(dbf);
  table->go(10);
  std::string subject = table->text("SUBJECT");
  std::string doc = table->memo("RTFDOC");
  table->setMemo("RTFDOC", doc + std::string(5000, ' ') + "}");
  table->setText("RECIPIENT", "Aardvark, Zed");
  table->post();
  table->go(11);
  table->deleteRecord();
  table->append();
  table->setText("SUBJECT", "Written by us: Grüße");
  table->setText("RECIPIENT", "Zz last");
  table->setDate("DATESENT", "20991231");
  table->setText("TIMESENT", "23:59");
  table->setMemo("RTFCOVER", "{\\rtf1 new}");
  table->post();
  table->close();

  table = Table::open(dbf);  // open compares every tag with the records
  EXPECT_TRUE(table->check().empty());
  table->setDeletedHidden(true);
  table->setOrder("RECIPIENT");
  ASSERT_TRUE(table->first());
  EXPECT_EQ(table->recNo(), 2u);  // " Leading space" sorts before "AARDVARK"
  ASSERT_TRUE(table->next());
  EXPECT_EQ(table->recNo(), 10u);
  EXPECT_TRUE(table->memo("RTFDOC") == doc + std::string(5000, ' ') + "}");
  EXPECT_EQ(table->text("SUBJECT"), subject);
  table->setOrder("DATESENT");
  ASSERT_TRUE(table->first());
  EXPECT_EQ(table->text("SUBJECT"), "Written by us: Grüße");
  EXPECT_EQ(table->memo("RTFCOVER"), "{\\rtf1 new}");
}

}  // namespace
}  // namespace qvx::xbase
