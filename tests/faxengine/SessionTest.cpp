// Fax sessions end to end: Quorvex's components against spandsp's T.31
// modem and T.30 fax terminal on a simulated line, in real time.
#include <chrono>
#include <filesystem>

#include "SessionFixture.h"
#include "faximage/FaxFont.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

// Rows of text as the engine stamps them: the built-in font drawn 50 pixels
// from the left edge of a 1728-pixel line.
Bitmap textRows(const std::vector<std::string>& lines, int bytesPerGlyph, bool fine) {
  TFaxFontGlyphs font;
  EXPECT_EQ(loadBuiltinFont(bytesPerGlyph, fine, font), 0);
  Bitmap rows;
  rows.fine = fine;
  for (const std::string& line : lines) {
    for (int r = 1; r <= font.rows; ++r) {
      std::vector<std::uint8_t> raster(4096, 0);
      renderTextRow(font, line, r, raster.data());
      std::vector<std::uint8_t> row(216, 0);
      for (int x = 0; x + 50 < 1728; ++x)
        if (raster[size_t(x / 8)] & (0x80 >> (x % 8))) row[size_t((x + 50) / 8)] |= std::uint8_t(0x80 >> ((x + 50) % 8));
      rows.bits.insert(rows.bits.end(), row.begin(), row.end());
      ++rows.height;
    }
  }
  return rows;
}

// 8 blank rows, the header line, then the page.
Bitmap stamped(const std::string& header, const Bitmap& page) {
  Bitmap out = textRows({header}, 16, page.fine);
  out.bits.insert(out.bits.begin(), size_t(8 * 216), 0);
  out.height += 8;
  out.bits.insert(out.bits.end(), page.bits.begin(), page.bits.end());
  out.height += page.height;
  return out;
}

// Sends a text cover and the pages of a fax file at a rate, with a header
// line; checks what the fax machine received, pixel for pixel.
void sendToFaxMachine(int bps, const std::vector<Bitmap>& pages) {
  qtApp();
  TempHome home;
  const std::string apf = (home.path() / "OUT.APF").string();
  const std::string coverText = (home.path() / "COVER.TXT").string();
  ASSERT_TRUE(writeApf(apf, pages));
  writeFile(coverText, "TO: $R\r\nRE: $S\r\n\r\nPAGES: $N\r\n");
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
    fax.SetFaxFileExt("APF");
    fax.SetHeaderLine("FROM $F PAGE $P OF $N");
    fax.SetHeaderSender("ACME");
    fax.SetHeaderRecipient("BOB");
    fax.SetHeaderTitle("OFFER");
    fax.FaxFileList = {apf};
    fax.CoverFile = coverText;
    fax.PhoneNumber = "5551234";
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
  ASSERT_EQ(got.size(), pages.size() + 1);
  const std::string total = std::to_string(pages.size() + 1);
  const Bitmap cover = textRows({"TO: BOB", "RE: OFFER", "", "PAGES: " + total}, 48, true);
  EXPECT_TRUE(samePixels(stamped("FROM ACME PAGE 1 OF " + total, cover), got[0], 0)) << "cover";
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(got[i + 1].fine);
    const std::string header = "FROM ACME PAGE " + std::to_string(i + 2) + " OF " + total;
    EXPECT_TRUE(samePixels(stamped(header, pages[i]), got[i + 1], 0)) << "page " << i + 1;
  }
}

TEST(Session, SendsTextCoverAndTwoFinePagesAt9600) {
  sendToFaxMachine(9600, {makeTestPage(300, true, 1), makeTestPage(260, true, 2)});
}

TEST(Session, SendsAt14400) { sendToFaxMachine(14400, {makeTestPage(400, true, 3)}); }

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
  {
    TQvxReceiveFax receiver(&calleePort);
    received.attach(receiver);
    receiver.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
      received.events.push_back("log " + std::to_string(code));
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
  const ApfFile got = readApf(file);
  ASSERT_TRUE(got.valid);
  EXPECT_EQ(got.senderId, "SENDER" + std::string(14, ' '));
  ASSERT_EQ(got.pages.size(), 1u);
  EXPECT_TRUE(samePixels(pages[0], decodePage(got.pages[0].data, true), 8));
}

}  // namespace
}  // namespace qvx::test
