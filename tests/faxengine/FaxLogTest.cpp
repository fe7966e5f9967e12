// The history log outside a fax call: its line layout, appending, and how it
// is attached to a component. Real sessions write it in the session tests.
#include <gtest/gtest.h>

#include <memory>

#include "TempHome.h"
#include "faxengine/FaxComponents.h"
#include "faxengine/QvxFaxLog.h"

namespace qvx::test {
namespace {

TEST(FaxLog, LineLayout) {
  struct Case {
    int code;
    std::string peer, file;
    int error;
    std::string line;
  } cases[] = {
      {1, "5551234", "/d/OUT.APF", 0, "T Transmit started; number 5551234; file /d/OUT.APF"},
      {2, "5551234", "/d/OUT.APF", 0, "T Transmit finished; number 5551234; file /d/OUT.APF"},
      {3, "5551234", "/d/OUT.APF", -8064, "T Transmit failed; number 5551234; error -8064 Called fax number was busy"},
      {4, "+1 555", "/r/FAX0001.APF", 0, "T Receive started; station +1 555; file /r/FAX0001.APF"},
      {5, "", "/r/FAX0001.APF", 0, "T Receive finished; station unknown; file /r/FAX0001.APF"},
      {6, "X", "", -6011, "T Receive skipped; station X; error -6011 File was rejected"},
      {7, "X", "/r/F.APF", -6005, "T Receive failed; station X; error -6005 Cancel requested"},
      {0, "X", "", 0, ""},
      {8, "X", "", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TQvxFaxLog::FormatLine("T", c.code, c.peer, c.file, c.error), c.line);
}

TEST(FaxLog, AppendsCrLfLinesAndReportsWhatItCannotWrite) {
  TempHome home;
  TQvxSendFax fax;
  fax.PhoneNumber = "42";
  fax.SetFaxFile("/d/A.APF");
  TQvxFaxLog log;
  log.UpdateLog(fax, 1);
  log.UpdateLog(fax, 9);  // not a log code: nothing
  log.UpdateLog(fax, 2);
  const std::string text = readFile(home.path() / "QVXFAX.HIS");
  // Two lines, each after a "YYYY-MM-DD HH:MM:SS" stamp.
  const size_t end = text.find("\r\n");
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_EQ(text.substr(19, end - 19), " Transmit started; number 42; file /d/A.APF");
  EXPECT_EQ(text.substr(end + 2 + 19), " Transmit finished; number 42; file /d/A.APF\r\n");
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(log.LastError(), 0);
  log.FaxHistoryName = (home.path() / "missing" / "H.HIS").string();
  log.UpdateLog(fax, 3);
  EXPECT_LT(log.LastError(), 0);
}

TEST(FaxLog, ServesOneComponentAtATime) {
  TQvxSendFax send;
  TQvxReceiveFax receive;
  auto log = std::make_unique<TQvxFaxLog>();
  send.SetFaxLog(log.get());
  EXPECT_EQ(log->FaxComponent(), &send);
  receive.SetFaxLog(log.get());
  EXPECT_EQ(send.FaxLog(), nullptr);
  EXPECT_EQ(receive.FaxLog(), log.get());
  log.reset();  // a log that goes away is no longer referenced
  EXPECT_EQ(receive.FaxLog(), nullptr);
}

}  // namespace
}  // namespace qvx::test
