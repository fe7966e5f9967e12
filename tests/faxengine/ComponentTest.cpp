// Component set-up, without a fax call: property rules and the set-up faults
// BeginSending raises before any modem command.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TempHome.h"
#include "faxengine/FaxComponents.h"
#include "common/PortDevices.h"
#include "faxmodem/ApfFixture.h"
#include "faxmodem/PtyModem.h"
#include "serial/ComPort.h"

namespace qvx::test {
namespace {

TEST(Components, PropertyRules) {
  TQvxSendFax send;
  EXPECT_EQ(send.FaxClass(), fcUnknown);
  EXPECT_EQ(send.DesiredBPS(), 9600);
  EXPECT_EQ(send.DialAttempts(), 3);
  EXPECT_EQ(send.DialWait(), 60);
  send.SetModemInit("s7=60");
  EXPECT_EQ(send.ModemInit(), "ATS7=60");
  send.SetModemInit("atz");
  EXPECT_EQ(send.ModemInit(), "ATZ");
  send.SetDesiredBPS(1200);
  EXPECT_EQ(send.DesiredBPS(), 2400);
  send.SetFaxFile("A.APF");
  EXPECT_EQ(send.FaxFileList, std::vector<std::string>{"A.APF"});
  send.FaxFileList.clear();
  EXPECT_EQ(send.FaxFile(), "");
  TQvxReceiveFax receive;
  EXPECT_EQ(receive.FaxClass(), fcDetect);
  EXPECT_EQ(receive.FaxFileExt(), "APF");
  receive.SetDestinationDir("/var/fax");
  EXPECT_EQ(receive.DestinationDir(), "/var/fax/");
  receive.SetDestinationDir("/var/fax/");
  EXPECT_EQ(receive.DestinationDir(), "/var/fax/");
  receive.SetDestinationDir("");
  EXPECT_EQ(receive.DestinationDir(), "");
}

TEST(Components, SetUpFaults) {
  TempHome home;
  TQvxSendFax noPort;
  try {
    noPort.BeginSending();
    FAIL() << "no port";
  } catch (const EFaxSessionError& e) {
    EXPECT_EQ(e.ErrorCode(), -1005);
    EXPECT_STREQ(e.what(), "ComPort component not assigned");
  }
  // A second file that is not an APF file stops the joining before the
  // session starts.
  const std::string good = (home.path() / "A.APF").string();
  const std::string bad = (home.path() / "B.APF").string();
  ASSERT_TRUE(writeApf(good, {makeTestPage(50, true, 1)}));
  writeFile(bad, "APF11\x1A" + std::string(58, '\0'));
  PtyModem modem;  // a pseudo-terminal the port can open; no call is made
  setPortDevices({{1, modem.devicePath()}});
  TQvxComPort port;
  port.SetComNumber(1);
  TQvxSendFax send(&port);
  send.FaxFileList = {good, bad};
  send.PhoneNumber = "1";
  EXPECT_EQ(port.OutSize(), 8192u);
  try {
    send.BeginSending();
    FAIL() << "bad second file";
  } catch (const EFaxSessionError& e) {
    EXPECT_EQ(e.ErrorCode(), -8001);
  }
  EXPECT_FALSE(send.Active());
}

}  // namespace
}  // namespace qvx::test
