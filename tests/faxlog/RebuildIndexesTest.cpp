// The Rebuild Indexes job: step texts, packing, the rebuilt tags, and a
// cover table that cannot be opened.
#include <gtest/gtest.h>

#include "faxlog/RebuildIndexes.h"
#include "support/TempHome.h"

namespace qvx::faxlog {
namespace {
namespace fs = std::filesystem;

struct Sent {
  const char* date;
  const char* time;
  const char* subject;
};

class RebuildIndexesTest : public testing::Test {
 protected:
  test::TempHome home;
  FaxLogTable outgoing{LogTable::Outgoing, home.path()};
  FaxLogTable received{LogTable::Received, home.path()};

  void SetUp() override {
    ASSERT_TRUE(outgoing.open());
    ASSERT_TRUE(received.open());
    auto& t = outgoing.table();
    // Two faxes on one day: by date and time the later one comes first,
    // by date alone the one with the higher record number does.
    for (const Sent& s : {Sent{"20240305", "18:00", "evening"}, Sent{"20240305", "08:00", "morning"},
                          Sent{"20240101", "12:00", "new year"}, Sent{"20240201", "12:00", "gone"}}) {
      t.append();
      t.setDate("DATESENT", s.date);
      t.setText("TIMESENT", s.time);
      t.setText("SUBJECT", s.subject);
      t.setMemo("RTFDOC", std::string("{\\rtf1 ") + s.subject + "}");
      t.post();
    }
    t.deleteRecord();  // "gone"
    auto& r = received.table();
    r.append();
    r.setDate("DATEREC", "20240102");
    r.setText("FROM", "zeta");
    r.post();
    r.deleteRecord();
    r.append();
    r.setDate("DATEREC", "20240103");
    r.setText("FROM", "Alpha");
    r.post();
  }

  std::vector<std::string> subjects() {
    std::vector<std::string> out;
    auto& t = outgoing.table();
    for (bool ok = t.first(); ok; ok = t.next()) out.push_back(t.text("SUBJECT"));
    return out;
  }

  std::vector<std::string> tagNames(const FaxLogTable& log) {
    std::vector<std::string> out;
    for (const auto& tag : log.table().tags()) out.push_back(tag.name + (tag.descending ? "-" : "+") + tag.keyExpression);
    return out;
  }
};

TEST_F(RebuildIndexesTest, PacksAndRemakesEveryTagWithItsStepTexts) {
  EXPECT_EQ(subjects(), (std::vector<std::string>{"evening", "morning", "new year"}));
  std::vector<std::string> steps;
  RebuildResult result = rebuildIndexes(outgoing, received, home.path(), [&](const std::string& s) { steps.push_back(s); });
  ASSERT_TRUE(result.completed) << result.error;
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "Removing FAX file records marked for deletion", "Rebuilding FAX file indexes",
                       "Removing Received FAX records marked for deletion", "Rebuilding Received FAX indexes",
                       "Removing PHONE file records marked for deletion", "Rebuilding PHONE file indexes",
                       "Removing COVER file records marked for deletion", "Rebuilding COVER file indexes"}));
  // Deleted records are gone from the files; memos stay with their records.
  EXPECT_EQ(outgoing.table().recCount(), 3u);
  EXPECT_EQ(received.table().recCount(), 1u);
  // DATESENT now orders by date alone, newest first.
  EXPECT_EQ(outgoing.table().orderTagName(), "DATESENT");
  EXPECT_EQ(subjects(), (std::vector<std::string>{"morning", "evening", "new year"}));
  outgoing.table().go(2);
  EXPECT_EQ(outgoing.table().memo("RTFDOC"), "{\\rtf1 morning}");
  // Tags in the order they were made, so that another program's first tag is DATESENT.
  EXPECT_EQ(tagNames(outgoing), (std::vector<std::string>{"DATESENT-datesent", "DATEND+DTOS(DATESENT)+TIMESENT",
                                                          "SUBJECT+UPPER(SUBJECT)", "RECIPIENT+UPPER(RECIPIENT)"}));
  EXPECT_EQ(tagNames(received), (std::vector<std::string>{"DATETIME-DTOS(DATEREC)+TIMEREC", "DATEND+DTOS(DATEREC)+TIMEREC",
                                                          "FROM-UPPER(FROM)"}));
  EXPECT_EQ(received.table().orderTagName(), "DATETIME");
  // The other two tables were made on the way and closed again.
  EXPECT_TRUE(fs::exists(home.path() / "QVXPB.CDX"));
  EXPECT_TRUE(fs::exists(home.path() / "QVXCOV.CDX"));
  FaxLogTable cover(LogTable::Cover, home.path());
  EXPECT_TRUE(cover.open());
  // Everything on disk agrees after a reopen.
  outgoing.closeAndOpen();
  EXPECT_TRUE(outgoing.table().check().empty());
  EXPECT_FALSE(needsReindex(outgoing, received));
}

TEST_F(RebuildIndexesTest, ACoverTableThatCannotBeOpenedEndsTheJobLast) {
  test::writeFile(home.path() / "QVXCOV.DBF", "this is no table at all, just text");
  std::vector<std::string> steps;
  RebuildResult result = rebuildIndexes(outgoing, received, home.path(), [&](const std::string& s) { steps.push_back(s); });
  EXPECT_FALSE(result.completed);
  EXPECT_NE(result.error.find("cover"), std::string::npos) << result.error;
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps.back(), "Rebuilding PHONE file indexes");
  EXPECT_FALSE(needsReindex(outgoing, received));
  EXPECT_EQ(outgoing.table().recCount(), 3u);
  FaxLogTable phone(LogTable::PhoneBook, home.path());
  ASSERT_TRUE(phone.open());
  EXPECT_EQ(phone.table().tags().size(), 1u);
}

}  // namespace
}  // namespace qvx::faxlog
