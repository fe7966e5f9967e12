// Class 2 and Class 2.0 fax sessions end to end: Quorvex's components drive
// the Class 2/2.0 test modem, whose line leads to spandsp's T.30 fax
// terminal, in real time. The modem can be told to report page status 2 or
// to drop the call in the middle of a page.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "SessionFixture.h"
#include "class2modem/Class2Rig.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

Class2ModemOptions modemWith(const std::string& classList, int resendPages = 0, int hangupAfterPages = -1) {
  Class2ModemOptions o;
  o.trace = std::getenv("QVX_TRACE") != nullptr;  // the modem's dialogue on standard error
  o.classList = classList;
  o.resendPages = resendPages;
  o.hangupAfterPages = hangupAfterPages;
  return o;
}

long countOf(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Waits up to 10 s for the modem to get somewhere: the finish event may come
// before the modem has acted on the last commands the engine sent.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : " | ") + l;
  return s;
}

// The test modem with the fax machine at the far end of its line, and a
// port on the modem's device.
struct Class2Line {
  TempHome home;
  Class2ModemOptions modemOptions;
  FaxTerminalOptions terminal;
  std::unique_ptr<Class2Rig> rig;
  std::unique_ptr<TQvxComPort> port;
  EventRecord record;

  explicit Class2Line(Class2ModemOptions modem) : modemOptions(std::move(modem)) {
    qtApp();
    terminal.receiveTiff = (home.path() / "far.tif").string();
    terminal.sendTiff = (home.path() / "tx.tif").string();
    terminal.ident = "+1 555 0100";
  }
  // Starts the line; the far end answers and stores what it receives.
  void start() {
    rig = std::make_unique<Class2Rig>(terminal, modemOptions);
    port = portOn(rig->modem->devicePath());
  }
  // Starts the line with the far end calling to send these pages.
  void startCalling(const std::vector<Bitmap>& pages) {
    ASSERT_TRUE(writeTiff(terminal.sendTiff, pages));
    start();
  }
  Class2Modem& modem() { return *rig->modem; }
  FaxTerminalResult farEndResult() {
    EXPECT_TRUE(rig->terminal().waitFinished(20000));
    return rig->terminal().result();
  }
  // The pages the far end stored; the line is taken down for that (its
  // terminal writes the file out when it goes).
  std::vector<Bitmap> farEndPages() {
    rig->terminal().waitFinished(20000);
    port.reset();
    rig.reset();
    return readTiff(terminal.receiveTiff);
  }
  void setUpSender(TQvxSendFax& fax, TFaxClass faxClass, int bps = 14400) {
    record.attach(fax);
    fax.SetFaxClass(faxClass);
    fax.SetDesiredBPS(bps);
    fax.SetStationID("quorvex test");
    fax.PhoneNumber = "5551234";
  }
  // A sender with one fax file and no header line: each page arrives after
  // 8 blank rows.
  void plainFax(TQvxSendFax& fax, TFaxClass faxClass, const std::vector<Bitmap>& pages) {
    const std::string apf = (home.path() / "OUT.APF").string();
    EXPECT_TRUE(writeApf(apf, pages));
    setUpSender(fax, faxClass);
    fax.FaxFileList = {apf};
  }
  void setUpReceiver(TQvxReceiveFax& fax, TFaxClass faxClass) {
    record.attach(fax);
    fax.SetFaxClass(faxClass);
    fax.SetDesiredBPS(14400);
    fax.SetOneFax(true);
    fax.SetExitOnError(true);  // a failed call ends the session at once
    fs::create_directories(home.path() / "receive");
    fax.SetDestinationDir((home.path() / "receive").string());
  }
  void receive(TQvxReceiveFax& fax) {
    fax.BeginReceiving();
    rig->terminal().placeCall();
    ASSERT_TRUE(record.waitFinish(120)) << record.joined();
  }
  void send(TQvxSendFax& fax) {
    fax.BeginSending();
    ASSERT_TRUE(record.waitFinish(150)) << record.joined();
  }
};

// Pages the far end must have got from a fax without a header line.
void expectPlainPages(const std::vector<Bitmap>& got, const std::vector<Bitmap>& pages) {
  ASSERT_EQ(got.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(got[i].fine, pages[i].fine) << "page " << i + 1;
    EXPECT_TRUE(samePixels(pages[i], got[i], 8)) << "page " << i + 1;
  }
}

// --- sending ---------------------------------------------------------------

struct DetectCase {
  const char* classList;  // the modem's answer to AT+FCLASS=?
  TFaxClass used;
  int bps;
  std::vector<std::string> commands;  // what the modem must get
  const char* pageEnds;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << "modem classes " << c.classList; }

class Class2SendTest : public ::testing::TestWithParam<DetectCase> {};

// The class is found by asking the modem. A text cover, a fine page and a
// standard page arrive under their header lines, pixel for pixel. Before
// the standard page the sender ends the document (Class 2 "AT+FET=1",
// Class 2.0 DLE ";") and sets the new resolution.
TEST_P(Class2SendTest, DetectedClassSendsCoverAndPagesOfTwoResolutions) {
  const DetectCase& c = GetParam();
  Class2Line line(modemWith(c.classList));
  line.start();
  const CoveredFax covered(line.home.path(), {makeTestPage(120, true, 1), makeTestPage(80, false, 2)});
  {
    TQvxSendFax fax(line.port.get());
    line.setUpSender(fax, fcDetect, c.bps);
    covered.setOn(fax);
    line.send(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 1, log 2, status L, finish 0");
    EXPECT_EQ(fax.FaxClass(), c.used);
    EXPECT_EQ(fax.LineSpeed(), c.bps);
    EXPECT_FALSE(fax.FineResolution());  // the last page's session parameters
    EXPECT_EQ(fax.RemoteStationID(), "+1 555 0100");  // the quoted report, cleaned
  }
  EXPECT_EQ(line.modem().commands(), c.commands) << joined(line.modem().commands());
  EXPECT_EQ(line.modem().pageEnds(), c.pageEnds);
  const FaxTerminalResult result = line.farEndResult();
  EXPECT_EQ(result.completionCode, 0) << result.completionText;
  EXPECT_EQ(result.bitRate, c.bps);
  EXPECT_EQ(result.remoteIdent.substr(0, 12), "QUORVEX TEST");
  covered.expectArrived(line.farEndPages());
}

const char* const kInit = "ATE0Q0V1X4S0=0S2=43";

INSTANTIATE_TEST_SUITE_P(
    Class2Session, Class2SendTest,
    ::testing::Values(DetectCase{"0,2", fcClass2, 9600,
                                 {kInit, "AT+FCLASS=?", kInit, "AT+FCLASS=2", "AT+FLID=\"QUORVEX TEST\"",
                                  "AT+FDIS=1,3,0,2,0,0,0,0", "ATDT5551234", "AT+FDT", "AT+FET=0", "AT+FDT",
                                  "AT+FET=1", "AT+FDIS=0", "AT+FDT", "AT+FET=2"},
                                 "\x03\x03\x03"},
                      DetectCase{"0,2,2.0", fcClass2_0, 14400,
                                 {kInit, "AT+FCLASS=?", kInit, "AT+FCLASS=2.0", "AT+FLI=\"QUORVEX TEST\"", "AT+FLO=2",
                                  "AT+FNR=1,1,1,0", "AT+FIS=1,5,0,2,0,0,0,0", "ATDT5551234", "AT+FDT", "AT+FDT",
                                  "AT+FIS=0", "AT+FDT"},
                                 ",;."}),
    [](const auto& info) { return info.param.used == fcClass2 ? "Class2" : "Class20"; });

// Page status 2 once: the page reported bad is sent again and the fax goes
// through; the far end (which confirmed the first copy too) holds it twice.
TEST(Class2Session, PageStatus2OnceSendsThatPageAgain) {
  Class2Line line(modemWith("0,2", 1));
  line.start();
  const std::vector<Bitmap> pages = {makeTestPage(100, true, 5), makeTestPage(80, true, 6)};
  {
    TQvxSendFax fax(line.port.get());
    line.plainFax(fax, fcClass2, pages);
    line.send(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 1, log 2, status L, finish 0");
  }
  const std::vector<std::string> commands = line.modem().commands();
  EXPECT_EQ(countOf(commands, "AT+FDT"), 3);
  EXPECT_EQ(countOf(commands, "AT+FKS"), 0);
  EXPECT_EQ(line.modem().pageEnds(), "\x03\x03\x03");
  EXPECT_EQ(line.farEndResult().completionCode, 0);
  expectPlainPages(line.farEndPages(), {pages[0], pages[0], pages[1]});
}

// Page status 2 three times: the page goes out three times, then the sender
// ends the call with "AT+FKS" and the fax fails with -8069.
TEST(Class2Session, PageStatus2ThreeTimesEndsTheCallWithFKS) {
  Class2Line line(modemWith("0,2", 3));
  line.start();
  {
    TQvxSendFax fax(line.port.get());
    line.plainFax(fax, fcClass2, {makeTestPage(60, true, 7)});
    line.send(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 1, error -8069, log 3, status L, finish -8069");
  }
  // The modem hung up on AT+FKS, which came after the third page.
  EXPECT_TRUE(eventually([&] { return line.modem().lastHangupCode() == 2; }));
  const std::vector<std::string> commands = line.modem().commands();
  EXPECT_EQ(countOf(commands, "AT+FKS"), 1) << joined(commands);
  EXPECT_EQ(countOf(commands, "AT+FDT"), 3) << joined(commands);
  const auto fks = std::find(commands.begin(), commands.end(), "AT+FKS");
  EXPECT_EQ(std::count(commands.begin(), fks, "AT+FDT"), 3) << joined(commands);
}

class Class2SendHangupTest : public ::testing::TestWithParam<TFaxClass> {};

// The modem drops the call in the middle of the second page: its hang-up
// report, while the sender waits for the page result, ends the fax with
// -8061 and the code the modem gave.
TEST_P(Class2SendHangupTest, HangupInMidPageFailsTheFax) {
  Class2Line line(modemWith("0,2,2.0", 0, 1));
  line.start();
  {
    TQvxSendFax fax(line.port.get());
    line.plainFax(fax, GetParam(), {makeTestPage(60, true, 8), makeTestPage(500, true, 9)});
    line.send(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 1, error -8061, log 3, status L, finish -8061");
    EXPECT_EQ(fax.HangupResult(), 40);
  }
  EXPECT_EQ(line.modem().lastHangupCode(), 40);
  const FaxTerminalResult result = line.farEndResult();
  EXPECT_NE(result.completionCode, 0);
  EXPECT_EQ(result.pagesTransferred, 1);
}

INSTANTIATE_TEST_SUITE_P(Class2Session, Class2SendHangupTest, ::testing::Values(fcClass2, fcClass2_0),
                         [](const auto& info) { return info.param == fcClass2 ? "Class2" : "Class20"; });

// --- receiving -------------------------------------------------------------

// Two pages from the far end into the receive folder, pixel for pixel. The
// Class 2 modem delivers each byte with its bits in the other order, so an
// exact page shows the receiver put them back. The modem reports page
// status 2 for the first page: it is cut off the file, and the copy the far
// end sends again is stored.
TEST(Class2Session, Class2ReceivesTwoPagesIntoTheReceiveFolder) {
  Class2Line line(modemWith("0,2,2.0", 1));
  const std::vector<Bitmap> pages = {makeTestPage(100, true, 3), makeTestPage(80, true, 4)};
  line.startCalling(pages);
  std::string received;
  {
    TQvxReceiveFax fax(line.port.get());
    line.setUpReceiver(fax, fcClass2);
    fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
      line.record.events.push_back("log " + std::to_string(code));
      if (code == lfaxReceiveOk) received = cp.FaxFile();
    };
    line.receive(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 4, log 5, status L, finish 0");
    EXPECT_EQ(fax.RemoteStationID(), "+1 555 0100");
  }
  EXPECT_EQ(line.modem().pagesReceived(), 2);
  EXPECT_EQ(line.farEndResult().completionCode, 0);
  EXPECT_EQ(received, (line.home.path() / "receive" / "FAX0001.APF").string());
  const ApfFile apf = readApf(received);
  ASSERT_TRUE(apf.valid);
  EXPECT_EQ(apf.senderId, "+1 555 0100         ");
  EXPECT_EQ(apf.declaredPages, 2);
  ASSERT_EQ(apf.pages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(apf.pages[i].flags, 1);
    EXPECT_TRUE(samePixels(pages[i], decodePage(apf.pages[i].data, true), 0)) << "page " << i + 1;
  }
}

// Class 2.0, where the data comes in the stored order: the far end changes
// resolution between its pages, so it ends the first with EOM ("+FET:1"),
// and the next page starts a new file, named anew.
TEST(Class2Session, Class20NewDocumentFromTheCallerGoesIntoANewFile) {
  Class2Line line(modemWith("0,2,2.0"));
  const std::vector<Bitmap> pages = {makeTestPage(100, true, 5), makeTestPage(80, false, 6)};
  line.startCalling(pages);
  std::vector<std::string> started, finished;
  {
    TQvxReceiveFax fax(line.port.get());
    line.setUpReceiver(fax, fcClass2_0);
    fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
      line.record.events.push_back("log " + std::to_string(code));
      if (code == lfaxReceiveStart) started.push_back(cp.FaxFile());
      if (code == lfaxReceiveOk) finished.push_back(cp.FaxFile());
    };
    line.receive(fax);
    EXPECT_EQ(line.record.joined(), "status F, log 4, log 5, log 4, log 5, status L, finish 0");
  }
  const fs::path dir = line.home.path() / "receive";
  const std::vector<std::string> files = {(dir / "FAX0001.APF").string(), (dir / "FAX0002.APF").string()};
  EXPECT_EQ(started, files);
  EXPECT_EQ(finished, files);
  for (size_t i = 0; i < 2; ++i) {
    const ApfFile apf = readApf(files[i]);
    ASSERT_TRUE(apf.valid) << files[i];
    EXPECT_EQ(apf.senderId, "+1 555 0100         ") << files[i];
    ASSERT_EQ(apf.pages.size(), 1u) << files[i];
    EXPECT_EQ(apf.pages[0].flags, pages[i].fine ? 1 : 0) << files[i];
    EXPECT_TRUE(samePixels(pages[i], decodePage(apf.pages[0].data, pages[i].fine), 0)) << files[i];
  }
}

// The modem drops the call in the middle of the second page: the call fails
// with -8069, and the part of the page that came is kept as the file's last
// page. Without ExitOnError the receiver then waits for the next call,
// quietly: past the 10 s reply time-out no further event comes.
TEST(Class2Session, HangupInMidPageKeepsThePartlyReceivedPage) {
  Class2Line line(modemWith("0,2,2.0", 0, 1));
  const std::vector<Bitmap> pages = {makeTestPage(60, true, 7), makeTestPage(500, true, 8)};
  line.startCalling(pages);
  std::string file;
  TQvxReceiveFax fax(line.port.get());
  line.setUpReceiver(fax, fcClass2);
  fax.SetExitOnError(false);
  fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
    line.record.events.push_back("log " + std::to_string(code));
    if (code == lfaxReceiveFail) file = cp.FaxFile();
  };
  fax.BeginReceiving();
  line.rig->terminal().placeCall();
  const auto pumpUntil = [&](const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) EventRecord::pumpEvents();
  };
  pumpUntil([&] { return !file.empty() || line.record.finished; }, 120);
  pumpUntil([&] { return fax.ProgressCode() == fpWaiting || line.record.finished; }, 30);
  pumpUntil([] { return false; }, 11);
  EXPECT_EQ(line.record.joined(), "status F, log 4, error -8069, log 7, status L");
  EXPECT_EQ(fax.HangupResult(), 90);
  EXPECT_EQ(fax.ProgressCode(), fpWaiting);
  fax.CancelSession();
  ASSERT_TRUE(line.record.waitFinish(30)) << line.record.joined();
  EXPECT_EQ(line.record.finishCode, -6005);

  EXPECT_EQ(file, (line.home.path() / "receive" / "FAX0001.APF").string());
  const ApfFile apf = readApf(file);
  ASSERT_TRUE(apf.valid);
  EXPECT_EQ(apf.declaredPages, 2);
  ASSERT_EQ(apf.pages.size(), 2u);
  EXPECT_TRUE(samePixels(pages[0], decodePage(apf.pages[0].data, true), 0));
  EXPECT_EQ(apf.pages[1].flags, 1);
  EXPECT_EQ(apf.pages[1].data.size(), 4096u);  // what the modem passed on before it dropped the call
}

}  // namespace
}  // namespace qvx::test
