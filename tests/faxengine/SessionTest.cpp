// Fax sessions end to end: Quorvex's components against spandsp's T.31
// modem and T.30 fax terminal on a simulated line, in real time.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "SessionFixture.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

bool anyBlack(const Bitmap& b) {
  return std::any_of(b.bits.begin(), b.bits.end(), [](std::uint8_t v) { return v != 0; });
}

// Sends a text cover and the pages of a fax file at a rate, with a header
// line (in the built-in font, or in Qt fonts when `enh` is given); checks
// what the fax machine received, pixel for pixel.
void sendToFaxMachine(int bps, const std::vector<Bitmap>& pages, const EnhFonts* enh = nullptr) {
  qtApp();
  TempHome home;
  const CoveredFax covered(home.path(), pages);
  FaxTerminalOptions options;
  options.receiveTiff = (home.path() / "rx.tif").string();
  auto rig = std::make_unique<TerminalRig>(options);
  auto port = portOn(*rig->modem);
  EventRecord record;
  {
    TQvxSendFax fax(port.get());
    record.attach(fax);
    fax.SetFaxClass(fcClass1);
    fax.SetDesiredBPS(bps);
    fax.SetStationID("quorvex test");
    covered.setOn(fax, enh);
    fax.BeginSending();
    ASSERT_TRUE(record.waitFinish(150)) << record.joined();
    EXPECT_EQ(record.finishCode, 0) << record.joined();
    EXPECT_EQ(record.joined(), "status F, log 1, log 2, status L, finish 0");
    EXPECT_EQ(fax.LineSpeed(), bps);
    EXPECT_EQ(fax.PageTotal(), int(pages.size()));
    // The remote's identifier as it came, blanks included (the terminal pads
    // in front).
    EXPECT_EQ(fax.RemoteStationID(), "        SPANDSP PEER");
  }
  ASSERT_TRUE(rig->terminal->waitFinished(10000));
  const FaxTerminalResult result = rig->terminal->result();
  EXPECT_EQ(result.completionCode, 0) << result.completionText;
  EXPECT_EQ(result.bitRate, bps);
  EXPECT_EQ(result.remoteIdent, "QUORVEX TEST        ");
  port.reset();
  rig.reset();
  const std::vector<Bitmap> got = readTiff(options.receiveTiff);
  covered.expectArrived(got, enh);
  if (enh && got.size() == pages.size() + 1) {
    for (size_t i = 0; i < pages.size(); ++i) {
      // Drawn in the Qt font, not the built-in one, and black where the text is.
      const std::string header = covered.header(i + 1);
      EXPECT_TRUE(anyBlack(textRows({header}, 16, true, &enh->header)));
      EXPECT_FALSE(samePixels(stamped(header, pages[i]), got[i + 1], 0)) << "page " << i + 1;
    }
  }
}

TEST(Session, SendsTextCoverAndTwoFinePagesAt9600) {
  sendToFaxMachine(9600, {makeTestPage(300, true, 1), makeTestPage(260, true, 2)});
}

// Enhanced text: the header line and the text cover in Qt fonts of their own.
TEST(Session, SendsAt14400WithQtFonts) {
  EnhFonts fonts;
  fonts.header = {"DejaVu Sans", 8, false, false};
  fonts.cover = {"DejaVu Serif", 11, true, false};
  sendToFaxMachine(14400, {makeTestPage(400, true, 3)}, &fonts);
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

TEST(Session, QuorvexSendsToQuorvexThroughTwoModems) {
  qtApp();
  TempHome home;
  const std::vector<Bitmap> pages = {makeTestPage(320, true, 8)};
  const std::string apf = (home.path() / "OUT.APF").string();
  ASSERT_TRUE(writeApf(apf, pages));
  ModemPairRig rig;
  setPortDevices({{1, rig.caller->devicePath()}, {2, rig.callee->devicePath()}});
  TQvxComPort callerPort, calleePort;
  callerPort.SetComNumber(1);
  calleePort.SetComNumber(2);
  EventRecord sent, received;
  std::string file;
  // Each side keeps a history log; the receiver's line is there before its
  // OnFaxLog runs.
  TQvxFaxLog sendLog, receiveLog;
  sendLog.FaxHistoryName = "SEND.HIS";
  receiveLog.FaxHistoryName = (home.path() / "RECEIVE.HIS").string();
  std::vector<size_t> linesAtLog;
  {
    TQvxReceiveFax receiver(&calleePort);
    received.attach(receiver);
    receiver.SetFaxLog(&receiveLog);
    receiver.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
      received.events.push_back("log " + std::to_string(code));
      linesAtLog.push_back(historyLines(receiveLog.FaxHistoryName).size());
      if (code == lfaxReceiveOk) file = cp.FaxFile();
    };
    receiver.SetFaxClass(fcClass1);
    receiver.SetOneFax(true);
    receiver.SetAnswerOnRing(2);
    receiver.SetStationID("receiver");
    receiver.SetDesiredBPS(14400);
    receiver.SetDestinationDir(home.path().string());
    receiver.BeginReceiving();
    TQvxSendFax sender(&callerPort);
    sent.attach(sender);
    sender.SetFaxLog(&sendLog);
    sender.SetFaxClass(fcClass1);
    sender.SetDesiredBPS(14400);
    sender.SetStationID("sender");
    sender.FaxFileList = {apf};
    sender.PhoneNumber = "2";
    sender.BeginSending();
    ASSERT_TRUE(sent.waitFinish(120)) << sent.joined();
    ASSERT_TRUE(received.waitFinish(60)) << received.joined();
    EXPECT_EQ(sent.joined(), "status F, log 1, log 2, status L, finish 0");
    EXPECT_EQ(received.joined(), "status F, log 4, log 5, status L, finish 0");
    EXPECT_EQ(sender.LineSpeed(), 14400);
    EXPECT_EQ(receiver.LineSpeed(), 14400);
    // Identifiers go out upper-cased and come back in their 20-byte field.
    EXPECT_EQ(sender.RemoteStationID(), "RECEIVER" + std::string(12, ' '));
  }
  // A relative history name lies in the data directory.
  EXPECT_EQ(historyLines((home.path() / "SEND.HIS").string()),
            (std::vector<std::string>{"Transmit started; number 2; file " + apf,
                                      "Transmit finished; number 2; file " + apf}));
  EXPECT_EQ(historyLines(receiveLog.FaxHistoryName),
            (std::vector<std::string>{"Receive started; station SENDER; file " + file,
                                      "Receive finished; station SENDER; file " + file}));
  EXPECT_EQ(linesAtLog, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(sendLog.LastError(), 0);
  const ApfFile got = readApf(file);
  ASSERT_TRUE(got.valid);
  EXPECT_EQ(got.senderId, "SENDER" + std::string(14, ' '));
  ASSERT_EQ(got.pages.size(), 1u);
  EXPECT_TRUE(samePixels(pages[0], decodePage(got.pages[0].data, true), 8));
}

}  // namespace
}  // namespace qvx::test
