/*
 * Checks TSessionLog: a line equal to the one just added is skipped, and Save replaces the file
 * with CR LF lines and a Finish line. A failed write is swallowed. The log paths sit directly in
 * the temporary home.
 */
#include <gtest/gtest.h>

#include "diag/SessionLog.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using namespace qvx;

TEST(SessionLog, RepeatedLinesAreStoredOnce) {
  TSessionLog log("unused");
  for (const char* line : {"Start:x", "Dialing", "Dialing", "Busy", "Dialing"}) log.AddLine(line);
  // Only back-to-back repeats are skipped; the last Dialing stays because Busy came between.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Start:x", "Dialing", "Busy", "Dialing"}));
  // The last line added survives a clear.
  log.Clear();
  // Dialing still equals the last line added before Clear, so it is skipped.
  log.AddLine("Dialing");
  EXPECT_TRUE(log.Lines().empty());
  log.AddLine("Connected");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Connected"});
}

TEST(SessionLog, SaveReplacesFileWithCrLfLinesAndFinishLine) {
  test::TempHome home;
  EXPECT_EQ(sendSessionLogPath(), home.path() / "Lastsend.log");
  EXPECT_EQ(receiveSessionLogPath(), home.path() / "Lastrec.log");
  test::writeFile(sendSessionLogPath(), "old attempt\r\nmore old lines\r\n");
  TSessionLog log(sendSessionLogPath());
  log.AddLine("Start:now");
  log.AddLine("Sending page 1");
  log.Save();
  std::string text = test::readFile(sendSessionLogPath());
  // Save ends the file with 'Finish: ' followed by a time stamp, which the size check below
  // confirms.
  EXPECT_EQ(text.rfind("Start:now\r\nSending page 1\r\nFinish: ", 0), 0u) << text;
  EXPECT_EQ(text.find("old"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The first line feed comes right after a carriage return.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_GT(text.size(), std::string("Start:now\r\nSending page 1\r\nFinish: \r\n").size());
}

TEST(SessionLog, UnwritableFileIsIgnored) {
  test::TempHome home;
  fs::create_directory(sendSessionLogPath());  // a directory where the file should be
  TSessionLog log(sendSessionLogPath());
  log.AddLine("Start:now");
  EXPECT_NO_THROW(log.Save());
  EXPECT_TRUE(fs::is_directory(sendSessionLogPath()));
  // Save still appends its Finish line to the in-memory lines when writing fails: one added line
  // plus Finish gives 2.
  EXPECT_EQ(log.Lines().size(), 2u);  // the attempt's lines are unaffected
}

TEST(SessionLog, TimeStampHasDateAndTime) {
  // Only a space and a colon are checked, not an exact format.
  std::string stamp = sessionTimeStamp();
  EXPECT_NE(stamp.find(' '), std::string::npos);
  EXPECT_NE(stamp.find(':'), std::string::npos);
}
