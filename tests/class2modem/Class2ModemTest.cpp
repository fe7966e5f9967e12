// The Class 2/2.0 test modem driven the way a fax program drives it, with the
// spandsp fax machine at the far end of its line: pages must cross a real
// T.30 session, and the modem's reports must say what happened on the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "class2modem/Class2Rig.h"
#include "faxmodem/ApfFixture.h"
#include "support/TempHome.h"

using namespace qvx::test;

namespace {

constexpr std::uint8_t DLE = 0x10, ETX = 0x03, DC2 = 0x12;

// The program's side of the serial line.
class Dte {
 public:
  explicit Dte(const std::string& device) : ch_(openRawDevice(device)) {}
  ~Dte() { ::close(ch_.fd()); }

  // Sends a command; returns the lines up to and including the final result.
  std::vector<std::string> command(const std::string& cmd, int timeoutMs = 60000) {
    ch_.write(cmd + "\r");
    return lines(timeoutMs);
  }
  std::vector<std::string> lines(int timeoutMs = 60000) {
    std::vector<std::string> out;
    std::string line;
    for (;;) {
      const int c = ch_.getByte(timeoutMs);
      if (c < 0) {
        out.push_back("<timeout>");
        return out;
      }
      if (c != '\r' && c != '\n') {
        line.push_back(char(c));
        continue;
      }
      if (line.empty()) continue;
      out.push_back(line);
      if (line == "OK" || line == "ERROR" || line == "CONNECT" || line.find("NO CARRIER") == 0 || line == "BUSY" ||
          line == "RING")
        return out;
      line.clear();
    }
  }
  // Page data with DLE doubled, ended by DLE and endChar.
  void sendPage(const std::string& data, char endChar) {
    std::string out;
    for (char c : data) {
      if (std::uint8_t(c) == DLE) out.push_back(char(DLE));
      out.push_back(c);
    }
    out.push_back(char(DLE));
    out.push_back(endChar);
    ch_.write(out);
  }
  // Releases the received page with DC2 and reads it up to DLE ETX.
  std::string receivePage() {
    ch_.write(DC2);
    std::string data;
    for (;;) {
      int c = ch_.getByte(20000);
      if (c < 0) return data + "<timeout>";
      if (c == DLE) {
        c = ch_.getByte(5000);
        if (c == ETX) return data;
        if (c != DLE) continue;
      }
      data.push_back(char(c));
    }
  }
  // The next byte that is not the line feed ending a result.
  int waitByte(int timeoutMs) {
    int c = ch_.getByte(timeoutMs);
    while (c == '\n') c = ch_.getByte(timeoutMs);
    return c;
  }

 private:
  Channel ch_;
};

bool has(const std::vector<std::string>& lines, const std::string& s) {
  for (const auto& l : lines)
    if (l == s) return true;
  return false;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + " | ";
  return s;
}

// Coded page data (MH, least significant bit first) of the test pages.
std::vector<std::string> codedPages(const std::vector<Bitmap>& pages, const std::filesystem::path& dir) {
  const std::string path = (dir / "pages.apf").string();
  EXPECT_TRUE(writeApf(path, pages));
  std::vector<std::string> data;
  for (const ApfPage& p : readApf(path).pages) data.push_back(p.data);
  return data;
}

// A page decoded from raw page data: the end-of-page EOLs may add up to six
// rows below the image.
::testing::AssertionResult samePage(const Bitmap& got, const Bitmap& want) {
  if (got.width != want.width || got.height < want.height || got.height > want.height + 6)
    return ::testing::AssertionFailure() << got.width << "x" << got.height << " for " << want.width << "x"
                                         << want.height;
  if (!std::equal(want.bits.begin(), want.bits.end(), got.bits.begin()))
    return ::testing::AssertionFailure() << "the image differs";
  return ::testing::AssertionSuccess();
}

std::string reversed(std::string data) {
  for (char& c : data) c = char(reverseBits(std::uint8_t(c)));
  return data;
}

FaxTerminalOptions receivingInto(const std::string& tiff) {
  FaxTerminalOptions o;
  o.receiveTiff = tiff;
  return o;
}
FaxTerminalOptions sending(const std::string& tiff) {
  FaxTerminalOptions o;
  o.sendTiff = tiff;
  return o;
}
Class2ModemOptions modemWith(int resendPages, int hangupAfterPages, const std::string& classList = "0,2,2.0") {
  Class2ModemOptions o;
  o.resendPages = resendPages;
  o.hangupAfterPages = hangupAfterPages;
  o.classList = classList;
  return o;
}

class Class2ModemTest : public ::testing::Test {
 protected:
  TempHome home;
  std::string path(const char* name) { return (home.path() / name).string(); }
};

// Names follow the class chosen; the other class's names are unknown.
TEST_F(Class2ModemTest, CommandsFollowTheSelectedClass) {
  Class2Rig rig({}, modemWith(0, -1, "0,1,2"));
  Dte dte(rig.modem->devicePath());
  EXPECT_TRUE(has(dte.command("ATE0Q0V1X4S0=0S2=43"), "OK"));
  const auto classes = dte.command("AT+FCLASS=?");
  EXPECT_TRUE(has(classes, "0,1,2") && has(classes, "OK")) << join(classes);
  EXPECT_TRUE(has(dte.command("AT+FCLASS=2.0"), "ERROR"));  // not offered by this modem
  struct Case {
    const char* cmd;
    const char* want;
  };
  const Case class2[] = {{"AT+FCLASS=2", "OK"}, {"AT+FLID=\"12 34\"", "OK"}, {"AT+FLID?", "\"12 34\""},
                         {"AT+FDIS=0,3,0,2,0,0,0,0", "OK"}, {"AT+FDIS?", "0,3,0,2,0,0,0,0"},
                         {"AT+FDIS=1", "OK"}, {"AT+FDIS?", "1,3,0,2,0,0,0,0"}, {"AT+FDIS=2", "ERROR"},
                         {"AT+FLI=\"1\"", "ERROR"}, {"AT+FNR=1,1,1,0", "ERROR"}, {"AT+FCR=1;+FAA=0", "OK"},
                         {"AT+FET=2", "ERROR"}, {"AT+FDT", "ERROR"}};
  for (const Case& c : class2) {
    const auto got = dte.command(c.cmd);
    EXPECT_TRUE(has(got, c.want)) << c.cmd << ": " << join(got);
  }
  Class2Rig rig20({});
  Dte dte20(rig20.modem->devicePath());
  const Case class20[] = {{"AT+FCLASS=2.0", "OK"}, {"AT+FLI=\"5\"", "OK"}, {"AT+FLO=2", "OK"},
                          {"AT+FNR=1,1,1,0", "OK"}, {"AT+FIS=1,5,0,2,0,0,0,0", "OK"},
                          {"AT+FIS?", "1,5,0,2,0,0,0,0,0"}, {"AT+FLID=\"5\"", "ERROR"}, {"AT+FDIS?", "ERROR"},
                          {"AT+FCLASS?", "2.0"}};
  for (const Case& c : class20) {
    const auto got = dte20.command(c.cmd);
    EXPECT_TRUE(has(got, c.want)) << c.cmd << ": " << join(got);
  }
}

// Class 2.0: a fine page, then a standard one. The first ends with DLE ";"
// (another document: the far end offers its DIS again), "AT+FIS=" sets the
// new resolution and the second page goes out with a new DCS.
TEST_F(Class2ModemTest, Class20SendsPagesOfTwoResolutions) {
  const std::string far = path("far.tif");
  Class2Rig rig(receivingInto(far));
  Dte dte(rig.modem->devicePath());
  const std::vector<Bitmap> pages = {makeTestPage(300, true, 1), makeTestPage(200, false, 2)};
  const auto data = codedPages(pages, home.path());
  for (const char* c : {"ATE0", "AT+FCLASS=2.0", "AT+FLI=\"QVX 20\"", "AT+FLO=2", "AT+FNR=1,1,1,0",
                        "AT+FIS=1,3,0,2,0,0,0,0"})
    ASSERT_TRUE(has(dte.command(c), "OK")) << c;
  auto r = dte.command("ATDT5551234");
  ASSERT_TRUE(has(r, "+FCO") && has(r, "OK")) << join(r);
  EXPECT_TRUE(has(r, "+FCI:\"        SPANDSP PEER\"")) << join(r);
  r = dte.command("AT+FDT");
  ASSERT_TRUE(has(r, "+FCS:1,3,0,1,0,0,0,0,0") && has(r, "CONNECT")) << join(r);
  dte.sendPage(data[0], ';');
  r = dte.lines();
  ASSERT_TRUE(has(r, "+FPS:1") && has(r, "OK")) << join(r);
  EXPECT_TRUE(has(dte.command("AT+FIS=0"), "OK"));
  r = dte.command("AT+FDT");
  ASSERT_TRUE(has(r, "+FCS:0,3,0,1,0,0,0,0,0") && has(r, "CONNECT")) << join(r);
  dte.sendPage(data[1], '.');
  r = dte.lines();
  EXPECT_TRUE(has(r, "+FPS:1") && has(r, "+FHS:00") && has(r, "OK")) << join(r);
  ASSERT_TRUE(rig.terminal().waitFinished(10000));
  EXPECT_EQ(rig.terminal().result().completionCode, 0);
  EXPECT_EQ(rig.terminal().result().remoteIdent, "QVX 20");
  rig.line.line->stop();
  rig.line.line.reset();  // the terminal writes its TIFF file out
  EXPECT_EQ(readTiff(far), pages);
}

// Class 2 reception: the data reaches the program with each byte's bits in
// the other order; a page the program rejects with AT+FPTS=2 is answered RTN
// and the far end sends it again.
TEST_F(Class2ModemTest, Class2ReceivesReversedAndRejectedPagesComeAgain) {
  const std::vector<Bitmap> pages = {makeTestPage(300, true, 3), makeTestPage(300, true, 4)};
  ASSERT_TRUE(writeTiff(path("send.tif"), pages));
  Class2Rig rig(sending(path("send.tif")));
  Dte dte(rig.modem->devicePath());
  for (const char* c : {"ATE0", "AT+FCLASS=2", "AT+FCR=1", "AT+FLID=\"QVX RX\"", "AT+FDCC=1,5,0,2,0,0,0,0"})
    ASSERT_TRUE(has(dte.command(c), "OK")) << c;
  rig.terminal().placeCall();
  auto r = dte.lines();
  ASSERT_TRUE(has(r, "RING")) << join(r);
  r = dte.command("ATA");
  ASSERT_TRUE(has(r, "+FCON") && has(r, "+FTSI:\"        SPANDSP PEER\"") && has(r, "OK")) << join(r);
  std::vector<std::string> received;
  bool rejected = false;
  for (;;) {
    r = dte.command("AT+FDR");
    if (!has(r, "CONNECT")) break;
    const std::string data = dte.receivePage();
    r = dte.lines();
    ASSERT_TRUE(has(r, "+FPTS:1") && has(r, "OK")) << join(r);
    if (!rejected) {  // the first page is refused once
      rejected = true;
      EXPECT_TRUE(has(dte.command("AT+FPTS=2"), "OK"));
      continue;
    }
    received.push_back(data);
  }
  EXPECT_TRUE(has(r, "+FHNG:0") && has(r, "OK")) << join(r);
  ASSERT_EQ(received.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(samePage(decodePage(reversed(received[i]), true), pages[i])) << "page " << i + 1;
    EXPECT_FALSE(samePage(decodePage(received[i], true), pages[i])) << "page " << i + 1 << " came in the stored order";
  }
  ASSERT_TRUE(rig.terminal().waitFinished(10000));
  EXPECT_EQ(rig.terminal().result().completionCode, 0);
}

// Told to, the modem reports page status 2 for a sent page; the program
// sends it again and the session goes on to its normal end.
TEST_F(Class2ModemTest, Class2PageStatus2ThenResend) {
  const std::string far = path("far.tif");
  Class2Rig rig(receivingInto(far), modemWith(1, -1));
  Dte dte(rig.modem->devicePath());
  const std::vector<Bitmap> pages = {makeTestPage(300, true, 5)};
  const auto data = codedPages(pages, home.path());
  for (const char* c : {"ATE0", "AT+FCLASS=2", "AT+FLID=\"QVX\"", "AT+FDIS=1,5,0,2,0,0,0,0"})
    ASSERT_TRUE(has(dte.command(c), "OK")) << c;
  ASSERT_TRUE(has(dte.command("ATD5551234"), "OK"));
  std::vector<std::string> statuses;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto r = dte.command("AT+FDT");
    ASSERT_TRUE(has(r, "CONNECT")) << join(r);
    EXPECT_EQ(dte.waitByte(2000), 0x11);  // XON: ready for data
    dte.sendPage(data[0], char(ETX));
    ASSERT_TRUE(has(dte.lines(), "OK"));
    r = dte.command("AT+FET=2");
    for (const auto& l : r)
      if (l.rfind("+FPTS:", 0) == 0) statuses.push_back(l);
    if (has(r, "+FHNG:0")) break;
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"+FPTS:2", "+FPTS:1"}));
  ASSERT_TRUE(rig.terminal().waitFinished(10000));
  EXPECT_EQ(rig.terminal().result().completionCode, 0);
  rig.line.line->stop();
  rig.line.line.reset();
  EXPECT_EQ(readTiff(far), (std::vector<Bitmap>{pages[0], pages[0]}));
}

// Told to, the modem drops the call in the middle of the second page and
// reports the hang-up; the far end keeps the first page only.
TEST_F(Class2ModemTest, HangUpInMidSession) {
  const std::vector<Bitmap> pages = {makeTestPage(400, true, 6), makeTestPage(400, true, 7)};
  ASSERT_TRUE(writeTiff(path("send.tif"), pages));
  Class2Rig rig(sending(path("send.tif")), modemWith(0, 1));
  Dte dte(rig.modem->devicePath());
  for (const char* c : {"ATE0", "AT+FCLASS=2.0", "AT+FCR=1", "AT+FNR=1,1,1,0", "AT+FLI=\"QVX\""})
    ASSERT_TRUE(has(dte.command(c), "OK")) << c;
  rig.terminal().placeCall();
  ASSERT_TRUE(has(dte.lines(), "RING"));
  ASSERT_TRUE(has(dte.command("ATA"), "OK"));
  auto r = dte.command("AT+FDR");
  ASSERT_TRUE(has(r, "CONNECT")) << join(r);
  EXPECT_TRUE(samePage(decodePage(dte.receivePage(), true), pages[0]));  // Class 2.0: the stored order
  ASSERT_TRUE(has(dte.lines(), "+FET:0"));
  r = dte.command("AT+FDR");
  ASSERT_TRUE(has(r, "CONNECT")) << join(r);
  dte.receivePage();
  r = dte.lines();
  EXPECT_TRUE(has(r, "+FHS:90") && has(r, "ERROR")) << join(r);
  EXPECT_EQ(rig.modem->pagesReceived(), 1);
  ASSERT_TRUE(rig.terminal().waitFinished(30000));
  EXPECT_NE(rig.terminal().result().completionCode, 0);
  EXPECT_EQ(rig.terminal().result().pagesTransferred, 1);
}

}  // namespace
