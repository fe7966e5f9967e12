// Index trees on a table large enough for several levels of nodes: record
// changes keep every tag equal to a sort of the records, write only the
// pages they change, and leave the tags in the order they were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "XbaseTestUtil.h"
#include "support/TempHome.h"
#include "xbase/CdxFile.h"
#include "xbase/Table.h"

namespace qvx::xbase {
namespace {
namespace fs = std::filesystem;

class IndexTreeTest : public testing::Test {
 protected:
  test::TempHome home;
  fs::path dbf = home.path() / "QVX.DBF";
  std::mt19937 rng{7};

  std::string pickName() {
    static const char* names[] = {"Smith", "miller", "Nakamura", "O'Brien", "garcia", "Schmidt", "Dubois", "Rossi"};
    return std::string(names[rng() % 8]) + ", " + std::to_string(rng() % 500);
  }
  std::string pickDate() {
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", 2015 + unsigned(rng() % 10), 1 + unsigned(rng() % 12), 1 + unsigned(rng() % 28));
    return rng() % 10 ? date : "";
  }
  void fill(Table& t) {
    t.setText("RECIPIENT", pickName());
    t.setDate("DATESENT", pickDate());
    t.setText("TIMESENT", std::to_string(10 + rng() % 14) + ":" + std::to_string(10 + rng() % 50));
  }

  std::unique_ptr<Table> makeTable(int records) {
    Table::create(dbf, test::faxFields());
    auto t = Table::open(dbf);
    t->setBulkMode(true);
    for (int i = 0; i < records; ++i) {
      t->append();
      fill(*t);
      t->post();
    }
    t->setBulkMode(false);
    t->indexTag("DATESENT", "DTOS(DATESENT)+TIMESENT", true, ".not. deleted()");
    t->indexTag("DATEND", "DTOS(DATESENT)+TIMESENT", false, ".not. deleted()");
    t->indexTag("RECIPIENT", "UPPER(RECIPIENT)", false, ".not. deleted()");
    t->setDeletedHidden(true);
    return t;
  }

  // The order a tag must give, worked out here from the records.
  static std::vector<uint32_t> expectedOrder(Table& t, const std::string& key, bool descending) {
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (uint32_t r = 1; r <= t.recCount(); ++r) {
      if (t.deleted(r)) continue;
      std::string date = t.text(r, "DATESENT");
      std::string k = key == "RECIPIENT" ? t.text(r, "RECIPIENT") : (date.empty() ? std::string(8, ' ') : date) + t.text(r, "TIMESENT");
      if (key == "RECIPIENT") std::transform(k.begin(), k.end(), k.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
      k.resize(key == "RECIPIENT" ? 35 : 13, ' ');
      keyed.push_back({k, r});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> out;
    for (const auto& k : keyed) out.push_back(k.second);
    if (descending) std::reverse(out.begin(), out.end());
    return out;
  }

  static void expectTagsMatch(Table& t) {
    for (auto [tag, key, descending] : {std::tuple{"DATESENT", "DATE", true}, {"DATEND", "DATE", false}, {"RECIPIENT", "RECIPIENT", false}}) {
      SCOPED_TRACE(tag);
      t.setOrder(tag);
      EXPECT_EQ(test::walk(t), expectedOrder(t, key, descending));
    }
    EXPECT_EQ(t.verifyIndex(), std::vector<std::string>{});
  }
};

TEST_F(IndexTreeTest, RandomChangesKeepEveryTagEqualToASortOfTheRecords) {
  auto t = makeTable(4000);
  // Appends, edits, deletions (whole runs of neighbouring keys empty and
  // drop leaves) and recalls, checked against a sort now and then.
  for (int step = 0; step < 3000; ++step) {
    unsigned what = rng() % 10;
    if (what < 5) {
      t->append();
      fill(*t);
      t->post();
    } else if (what < 8) {
      t->go(1 + rng() % t->recCount());
      fill(*t);
      t->post();
    } else if (what == 8) {
      t->setOrder("RECIPIENT");
      if (!t->seek("SMITH, " + std::to_string(rng() % 500))) t->first();
      for (int run = 0; run < 5 && !t->eof(); ++run) {
        t->deleteRecord();
        t->next();
      }
    } else {
      t->go(1 + rng() % t->recCount());
      t->recall();
    }
    if (step % 1000 == 999) expectTagsMatch(*t);
  }
  EXPECT_GT(t->queryRecCount(), 4000u);
  t->close();
  t = Table::open(dbf);
  t->setDeletedHidden(true);
  expectTagsMatch(*t);
}

TEST_F(IndexTreeTest, AnAppendWritesOnlyThePagesItChanges) {
  auto t = makeTable(6000);
  t->close();
  const fs::path cdx = home.path() / "QVX.CDX";
  const std::string before = test::readFile(cdx);
  t = Table::open(dbf);
  t->append();
  fill(*t);
  t->post();
  t->close();
  const std::string after = test::readFile(cdx);
  size_t changed = 0;
  for (size_t at = 0; at < std::min(before.size(), after.size()); at += 512)
    changed += before.compare(at, 512, after, at, 512) != 0 ? 1 : 0;
  changed += (after.size() - before.size()) / 512;  // pages added by splits
  EXPECT_GT(before.size() / 512, 200u);
  EXPECT_LE(changed, 3u * 4u + 1u) << "of " << before.size() / 512 << " pages";  // a path per tag, a split each, the header
  EXPECT_EQ(after.compare(496, 4, std::string(4, '\0')), 0);  // no change mark left
  t = Table::open(dbf);
  t->setDeletedHidden(true);
  expectTagsMatch(*t);
}

TEST_F(IndexTreeTest, TagsLieInTheFileInTheOrderTheyWereMade) {
  makeTable(10)->close();
  // Another program numbers tags by where their headers lie.
  CdxFile cdx(home.path() / "QVX.CDX");
  std::vector<std::string> names;
  for (const CdxTagHeader& tag : cdx.tags()) names.push_back(tag.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DATESENT", "DATEND", "RECIPIENT"}));
  auto t = Table::open(dbf);
  EXPECT_EQ(t->tagArea("DATESENT"), 1);
  // A tag made again moves to the end.
  t->indexTag("DATESENT", "datesent", true, ".not. deleted()");
  EXPECT_EQ(t->tagArea("DATESENT"), 3);
  t->close();
  t = Table::open(dbf);
  EXPECT_EQ(t->tagArea("DATESENT"), 3);
  EXPECT_EQ(t->tags()[2].keyExpression, "datesent");
  EXPECT_TRUE(t->verifyIndex().empty());
}

}  // namespace
}  // namespace qvx::xbase
