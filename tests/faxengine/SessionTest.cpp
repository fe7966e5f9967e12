// Fax sessions end to end: Quorvex's components against spandsp's T.31
// modem and T.30 fax terminal on a simulated line, in real time.
#include <chrono>
#include <filesystem>

#include "SessionFixture.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

TEST(Session, SendsTwoFinePagesToFaxMachine) {
  qtApp();
  TempHome home;
  const std::vector<Bitmap> pages = {makeTestPage(300, true, 1), makeTestPage(260, true, 2)};
  const std::string apf = (home.path() / "OUT.APF").string();
  ASSERT_TRUE(writeApf(apf, pages));
  FaxTerminalOptions options;
  options.receiveTiff = (home.path() / "rx.tif").string();
  options.v17 = false;
  auto rig = std::make_unique<TerminalRig>(options);
  auto port = portOn(*rig->modem);
  EventRecord record;
  {
    TQvxSendFax fax(port.get());
    record.attach(fax);
    fax.SetFaxClass(fcClass1);
    fax.SetDesiredBPS(9600);
    fax.SetStationID("quorvex test");
    fax.FaxFileList = {apf};
    fax.PhoneNumber = "5551234";
    const auto start = std::chrono::steady_clock::now();
    fax.BeginSending();
    ASSERT_TRUE(record.waitFinish(120)) << record.joined();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("two pages at 9600 bps: %.1f s\n", seconds);
    EXPECT_EQ(record.finishCode, 0) << record.joined();
    EXPECT_EQ(record.joined(), "status F, log 1, log 2, status L, finish 0");
    EXPECT_EQ(fax.LineSpeed(), 9600);
    // The remote's identifier as it came, blanks included (the terminal pads
    // in front).
    EXPECT_EQ(fax.RemoteStationID(), "        SPANDSP PEER");
  }
  ASSERT_TRUE(rig->terminal->waitFinished(10000));
  const FaxTerminalResult result = rig->terminal->result();
  EXPECT_EQ(result.completionCode, 0) << result.completionText;
  EXPECT_EQ(result.remoteIdent, "QUORVEX TEST        ");
  port.reset();
  rig.reset();
  const std::vector<Bitmap> got = readTiff(options.receiveTiff);
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(got[i].fine);
    EXPECT_TRUE(samePixels(pages[i], got[i], 8)) << "page " << i + 1;
  }
}

TEST(Session, ReceivesTwoPagesFromFaxMachine) {
  qtApp();
  TempHome home;
  const std::vector<Bitmap> pages = {makeTestPage(280, true, 3), makeTestPage(240, true, 4)};
  FaxTerminalOptions options;
  options.sendTiff = (home.path() / "tx.tif").string();
  options.ident = "+1 555 0100";
  ASSERT_TRUE(writeTiff(options.sendTiff, pages));
  auto rig = std::make_unique<TerminalRig>(options);
  auto port = portOn(*rig->modem);
  EventRecord record;
  std::string received;
  {
    TQvxReceiveFax fax(port.get());
    record.attach(fax);
    fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
      record.events.push_back("log " + std::to_string(code));
      if (code == lfaxReceiveOk) received = cp.FaxFile();
    };
    fax.SetFaxClass(fcClass1);
    fax.SetDesiredBPS(14400);
    fax.SetOneFax(true);
    fax.SetDestinationDir((home.path() / "receive").string());
    fs::create_directories(home.path() / "receive");
    fax.BeginReceiving();
    rig->terminal->placeCall();
    ASSERT_TRUE(record.waitFinish(120)) << record.joined();
    EXPECT_EQ(record.finishCode, 0) << record.joined();
    EXPECT_EQ(record.joined(), "status F, log 4, log 5, status L, finish 0");
    EXPECT_EQ(fax.FaxFile(), "");
  }
  EXPECT_EQ(received, (home.path() / "receive" / "FAX0001.APF").string());
  const ApfFile apf = readApf(received);
  ASSERT_TRUE(apf.valid);
  EXPECT_EQ(apf.senderId, "         +1 555 0100");
  ASSERT_EQ(apf.pages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(apf.pages[i].flags, 1);
    EXPECT_TRUE(samePixels(pages[i], decodePage(apf.pages[i].data, true), 0)) << "page " << i + 1;
  }
}

}  // namespace
}  // namespace qvx::test
