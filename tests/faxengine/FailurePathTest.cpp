// Sessions that fail, against the same real peers: busy and unanswered
// numbers, a cancel in mid-page, a far end that vanishes in mid-page, a
// refused fax, and training that has to fall back to a lower speed.
#include <chrono>
#include <filesystem>

#include "SessionFixture.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

struct SendSetup {
  TempHome home;
  std::vector<Bitmap> pages;
  std::string apf;
  FaxTerminalOptions options;
  explicit SendSetup(int pageCount = 1) {
    qtApp();
    for (int i = 0; i < pageCount; ++i) pages.push_back(makeTestPage(400, true, i));
    apf = (home.path() / "OUT.APF").string();
    EXPECT_TRUE(writeApf(apf, pages));
    options.receiveTiff = (home.path() / "rx.tif").string();
  }
  void prepare(TQvxSendFax& fax) {
    fax.SetFaxClass(fcClass1);
    fax.SetDesiredBPS(9600);
    fax.FaxFileList = {apf};
    fax.PhoneNumber = "5550000";
  }
};

TEST(FailurePath, BusyNumberIsRedialledThenGivenUp) {
  SendSetup setup;
  SimLine::CallPolicy policy;
  policy.busyCalls = -1;
  TerminalRig rig(setup.options, policy);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxSendFax fax(port.get());
  record.attach(fax);
  setup.prepare(fax);
  TQvxFaxLog history;
  fax.SetFaxLog(&history);
  fax.SetDialAttempts(3);
  fax.SetDialRetryWait(1);
  int dials = 0;
  fax.OnFaxStatus = [&](TQvxCustomAbstractFax& cp, bool first, bool last) {
    if (first || last) record.events.push_back(first ? "status F" : "status L");
    if (cp.ProgressCode() == fpBusyWait) dials = std::max(dials, static_cast<TQvxSendFax&>(cp).DialAttempt());
  };
  fax.BeginSending();
  ASSERT_TRUE(record.waitFinish(60)) << record.joined();
  EXPECT_EQ(record.joined(), "status F, log 1, error -8064, log 3, status L, finish -8064");
  EXPECT_EQ(dials, 3);  // waiting after the first and second busy answer
  EXPECT_EQ(fax.ProgressCode(), fpInitializing);
  EXPECT_EQ(historyLines((setup.home.path() / "QVXFAX.HIS").string()),
            (std::vector<std::string>{"Transmit started; number 5550000; file " + setup.apf,
                                      "Transmit failed; number 5550000; error -8064 Called fax number was busy"}));
}

TEST(FailurePath, UnansweredCallEndsAfterDialWait) {
  SendSetup setup;
  SimLine::CallPolicy policy;
  policy.neverAnswer = true;
  TerminalRig rig(setup.options, policy);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxSendFax fax(port.get());
  record.attach(fax);
  setup.prepare(fax);
  fax.SetDialWait(3);
  const auto start = std::chrono::steady_clock::now();
  fax.BeginSending();
  ASSERT_TRUE(record.waitFinish(60)) << record.joined();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(record.joined(), "status F, log 1, error -8074, log 3, status L, finish -8074");
}

TEST(FailurePath, CancelInMidPageHangsUp) {
  SendSetup setup(2);
  TerminalRig rig(setup.options);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxSendFax fax(port.get());
  record.attach(fax);
  setup.prepare(fax);
  fax.BeginSending();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!record.finished && std::chrono::steady_clock::now() < end &&
         !(fax.ProgressCode() == fpSendingPage && fax.BytesDone() > 2000))
    EventRecord::pumpEvents();
  ASSERT_FALSE(record.finished) << record.joined();
  fax.CancelSession();
  ASSERT_TRUE(record.waitFinish(30)) << record.joined();
  EXPECT_EQ(record.joined(), "status F, log 1, error -6005, log 3, status L, finish -6005");
  EXPECT_EQ(fax.ProgressCode(), fpUserAbort);
  // The line was hung up: the fax machine lost the call in the first page
  // (the cut page may count as received there, the second never came).
  ASSERT_TRUE(rig.terminal->waitFinished(20000));
  EXPECT_NE(rig.terminal->result().completionCode, 0);
  EXPECT_LE(rig.terminal->result().pagesTransferred, 1);
}

TEST(FailurePath, FarEndVanishingInMidPageKeepsTheFinishedPages) {
  qtApp();
  TempHome home;
  const std::vector<Bitmap> pages = {makeTestPage(250, true, 5), makeTestPage(1500, true, 6)};
  FaxTerminalOptions options;
  options.sendTiff = (home.path() / "tx.tif").string();
  options.dropAfterPages = 1;
  options.dropDelayMs = 2500;
  ASSERT_TRUE(writeTiff(options.sendTiff, pages));
  TerminalRig rig(options);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxReceiveFax fax(port.get());
  record.attach(fax);
  std::string file;
  fax.OnFaxName = [&](TQvxCustomAbstractFax&, std::string& name) {
    name = (home.path() / "DROPPED.APF").string();
    file = name;
  };
  fax.SetFaxClass(fcClass1);
  fax.SetExitOnError(true);
  fax.BeginReceiving();
  rig.terminal->placeCall();
  ASSERT_TRUE(record.waitFinish(120)) << record.joined();
  EXPECT_EQ(record.joined(), "status F, log 4, error -6006, log 7, status L, finish -6006");
  const ApfFile apf = readApf(file);
  ASSERT_TRUE(apf.valid);  // the headers agree with the data
  ASSERT_GE(apf.pages.size(), 1u);
  EXPECT_EQ(size_t(apf.declaredPages), apf.pages.size());
  EXPECT_TRUE(samePixels(pages[0], decodePage(apf.pages[0].data, true), 0));
}

TEST(FailurePath, RefusedFaxMakesNoFile) {
  qtApp();
  TempHome home;
  FaxTerminalOptions options;
  options.sendTiff = (home.path() / "tx.tif").string();
  ASSERT_TRUE(writeTiff(options.sendTiff, {makeTestPage(200, true, 7)}));
  TerminalRig rig(options);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxReceiveFax fax(port.get());
  record.attach(fax);
  TQvxFaxLog history;
  history.FaxHistoryName = (home.path() / "REFUSED.HIS").string();
  fax.SetFaxLog(&history);
  int asked = 0;
  fax.OnFaxAccept = [&](TQvxCustomAbstractFax&, bool& accept) {
    ++asked;
    accept = false;
  };
  fax.SetFaxClass(fcClass1);
  fax.SetExitOnError(true);
  fax.SetDestinationDir(home.path().string());
  fax.BeginReceiving();
  rig.terminal->placeCall();
  ASSERT_TRUE(record.waitFinish(60)) << record.joined();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(record.joined(), "status F, error -6011, log 6, status L, finish -6011");
  EXPECT_EQ(historyLines(history.FaxHistoryName),
            std::vector<std::string>{"Receive skipped; station SPANDSP PEER; error -6011 File was rejected"});
  for (const auto& entry : fs::directory_iterator(home.path()))
    EXPECT_NE(entry.path().extension(), ".APF") << entry.path();
}

TEST(FailurePath, NoisyLineFallsBackToALowerSpeed) {
  SendSetup setup;
  LineImpairment noisy;
  // 20 dB of loss and noise about 17 dB below the signal: too little for
  // 9600 bps, enough for a lower speed; the noise stays under the
  // receivers' carrier threshold, as a line's noise floor does.
  noisy.attenuationDb = 20.0;
  noisy.noiseDbm0 = -51.0;
  TerminalRig rig(setup.options, {}, noisy);
  auto port = portOn(*rig.modem);
  EventRecord record;
  TQvxSendFax fax(port.get());
  record.attach(fax);
  setup.prepare(fax);
  fax.BeginSending();
  ASSERT_TRUE(record.waitFinish(150)) << record.joined();
  EXPECT_EQ(record.finishCode, 0) << record.joined();
  EXPECT_LT(fax.LineSpeed(), 9600);
  EXPECT_GT(fax.LineSpeed(), 0);
}

}  // namespace
}  // namespace qvx::test
