// Storing a send result and the date and time text, on a real outgoing table.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include "faxlog/FaxRecords.h"
#include "support/LogRecords.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

// One send attempt, and what the record should hold after StoreSendResult.
struct SendCase {
  const char* result;
  bool marksSent;
  const char* lastResult;  // what LASTRESULT holds afterwards
  int pages = 4;
  // PAGES is a two-digit field, so 120 pages are stored as 99.
  int storedPages = 4;  // PAGES has two digits
};

TEST(FaxRecords, StoreSendResult) {
  const SendCase cases[] = {
      {"SENT", true, "SENT"},
      {"ok", true, "ok"},
      {"Sent ", false, "Sent "},  // the trailing blank makes it another word
      {"No answer", false, "No answer"},
      {"   ", false, "earlier result"},  // a blank result keeps the old text
      {"SENT", true, "SENT", 120, 99},   // 120 pages: the whole result is stored
  };
  for (const SendCase& c : cases) {
    TempHome home;
    addOutgoing(home.path(), {{"SMITH", "555-0101", "Invoice", false, "", "", "earlier result", 0}});
    faxlog::FaxLogTable log(faxlog::LogTable::Outgoing, home.path());
    ASSERT_TRUE(log.open());
    log.table().first();
    faxlog::StoreSendResult(log.table(), c.pages, c.result, "9,555-0101", "20261212", "14:05");
    log.closeAndOpen();  // read back what was written to the file
    xbase::Table& t = log.table();
    t.first();
    EXPECT_EQ(t.number("PAGES"), c.storedPages) << c.result;
    EXPECT_EQ(t.text("PHONE"), "9,555-0101") << c.result;
    // Trailing blanks are cut from the expected text before comparing, so "Sent " is expected as
    // "Sent".
    EXPECT_EQ(t.text("LASTRESULT"), std::string(c.lastResult).substr(0, std::string(c.lastResult).find_last_not_of(' ') + 1)) << c.result;
    EXPECT_EQ(t.logical("SENT"), c.marksSent) << c.result;
    // The date and time are written only when the result marks the record sent. Otherwise they
    // stay empty as added. The phone is written in every case.
    EXPECT_EQ(t.date("DATESENT"), c.marksSent ? "20261212" : "") << c.result;
    EXPECT_EQ(t.text("TIMESENT"), c.marksSent ? "14:05" : "") << c.result;
  }
}

TEST(FaxRecords, DatetimeText) {
  TempHome home;
  addOutgoing(home.path(), {{"A", "1", "unsent", false, "", "", "", 0},
                            {"B", "2", "sent", true, "20261201", "09:05", "SENT", 1},
                            {"C", "3", "odd time", true, "20261201", "xx", "SENT", 1}});
  addReceived(home.path(), {{"ACME", "20261130", "14:02", "F.APF", "", 1}, {"NODATE", "", "", "G.APF", "", 1}});
  faxlog::FaxLogTable out(faxlog::LogTable::Outgoing, home.path());
  faxlog::FaxLogTable rec(faxlog::LogTable::Received, home.path());
  ASSERT_TRUE(out.open());
  ASSERT_TRUE(rec.open());
  // The expected texts come from the current QLocale's short date and time formats, so the test
  // holds in any locale.
  const QString day = QLocale().toString(QDate(2026, 12, 1), QLocale::ShortFormat);
  std::map<std::string, QString> texts;
  // The loop stops either when the cursor cannot move or when it reaches end of file.
  for (bool ok = out.table().first(); ok && !out.table().eof(); ok = out.table().next())
    texts[out.table().text("SUBJECT")] = faxlog::GetDatetimeAsString(out.table(), true);
  EXPECT_EQ(texts["unsent"], "not sent");
  EXPECT_EQ(texts["sent"], day + " at " + QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
  // A time that cannot be read is kept as its raw text after " at ".
  EXPECT_EQ(texts["odd time"], day + " at xx");
  for (bool ok = rec.table().first(); ok && !rec.table().eof(); ok = rec.table().next())
    texts[rec.table().text("FROM")] = faxlog::GetDatetimeAsString(rec.table(), false);
  EXPECT_EQ(texts["ACME"], QLocale().toString(QDate(2026, 11, 30), QLocale::ShortFormat) + " at " +
                               QLocale().toString(QTime(14, 2), QLocale::ShortFormat));
  EXPECT_EQ(texts["NODATE"], "");
}

TEST(FaxRecords, ReceivedFileOutsideTheReceiveFolderIsNeverDeleted) {
  TempHome home;
  writeFile(home.path() / "QVX.INI", "keep");
  // The stored file name climbs out of the receive folder to the settings file beside it.
  addReceived(home.path(), {{"EVIL", "20261130", "14:02", "../QVX.INI", "", 1}});
  faxlog::FaxLogTable rec(faxlog::LogTable::Received, home.path());
  ASSERT_TRUE(rec.open());
  rec.table().first();
  // The record is deleted, but the path outside the receive folder is never removed, so QVX.INI
  // survives.
  faxlog::DeleteFaxRecord(rec.table(), true, home.path() / "receive");
  EXPECT_TRUE(std::filesystem::exists(home.path() / "QVX.INI"));
  EXPECT_TRUE(rec.table().isEmpty());  // the record is deleted all the same
}

}  // namespace
}  // namespace qvx::test
