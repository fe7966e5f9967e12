#pragma once
// What the end-to-end session tests share: a Qt event loop for the
// components' events, a data directory, pages, and a record of the events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempHome.h"
#include "common/PortDevices.h"
#include "faxengine/FaxComponents.h"
#include "faximage/EnhTextDrawer.h"
#include "faximage/FaxFont.h"
#include "faxmodem/ApfFixture.h"
#include "faxmodem/FaxModemRig.h"
#include "serial/ComPort.h"

namespace qvx::test {

// A GUI application (offscreen): the enhanced text path draws with Qt fonts.
inline QCoreApplication& qtApp() {
  static int argc = 1;
  static char name[] = "faxengine_session_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QGuiApplication(argc, argv);
  return *app;
}

// Every event of a component, in order, as text: "status F", "status L",
// "status", "log 1", "error -6005", "finish 0", "accept", "name".
struct EventRecord {
  std::vector<std::string> events;
  bool finished = false;
  int finishCode = 1;

  void attach(TQvxCustomAbstractFax& fax) {
    fax.OnFaxStatus = [this](TQvxCustomAbstractFax&, bool first, bool last) {
      if (first || last) events.push_back(first ? "status F" : "status L");
    };
    fax.OnFaxLog = [this](TQvxCustomAbstractFax&, int code) { events.push_back("log " + std::to_string(code)); };
    fax.OnFaxError = [this](TQvxCustomAbstractFax&, int code) { events.push_back("error " + std::to_string(code)); };
    fax.OnFaxFinish = [this](TQvxCustomAbstractFax&, int code) {
      events.push_back("finish " + std::to_string(code));
      finished = true;
      finishCode = code;
    };
  }
  // Runs the event loop until the finish event or the time limit.
  bool waitFinish(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!finished && std::chrono::steady_clock::now() < end) pumpEvents();
    return finished;
  }
  // Sleeps in the event loop until an event or 50 ms have passed.
  static void pumpEvents() {
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(50);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  std::string joined() const {
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : ", ") + e;
    return s;
  }
};

// A serial port on a simulated modem's pseudo-terminal.
inline std::unique_ptr<TQvxComPort> portOn(const std::string& device, int number = 1) {
  setPortDevices({{number, device}});
  auto port = std::make_unique<TQvxComPort>();
  port->SetComNumber(number);
  return port;
}
inline std::unique_ptr<TQvxComPort> portOn(const PtyModem& modem, int number = 1) {
  return portOn(modem.devicePath(), number);
}

// Moves a raster row 50 pixels right, as the engine's left margin does, into
// a 1728-pixel row.
inline void appendRow(Bitmap& rows, const std::uint8_t* raster) {
  std::vector<std::uint8_t> row(216, 0);
  for (int x = 0; x + 50 < 1728; ++x)
    if (raster[size_t(x / 8)] & (0x80 >> (x % 8))) row[size_t((x + 50) / 8)] |= std::uint8_t(0x80 >> ((x + 50) % 8));
  rows.bits.insert(rows.bits.end(), row.begin(), row.end());
  ++rows.height;
}

// Rows of text as the engine stamps them: the built-in font with
// `bytesPerGlyph`, or the Qt font `enhanced` when given.
inline Bitmap textRows(const std::vector<std::string>& lines, int bytesPerGlyph, bool fine,
                       const TEnhFont* enhanced = nullptr) {
  TFaxFontGlyphs font;
  std::unique_ptr<TEnhTextDrawer> drawer;
  int rc = 0;
  if (enhanced) drawer = prepareWindowsFont(*enhanced, fine, 1728, 50, rc);
  else rc = loadBuiltinFont(bytesPerGlyph, fine, font);
  EXPECT_EQ(rc, 0);
  Bitmap rows;
  rows.fine = fine;
  for (const std::string& line : lines) {
    if (drawer) drawer->draw(line);
    for (int r = 1; r <= (drawer ? drawer->rows() : font.rows); ++r) {
      std::vector<std::uint8_t> raster(4096, 0);
      if (drawer) drawer->copyRow(r, raster.data());
      else renderTextRow(font, line, r, raster.data());
      appendRow(rows, raster.data());
    }
  }
  return rows;
}

// 8 blank rows, the header line, then the page.
inline Bitmap stamped(const std::string& header, const Bitmap& page, const TEnhFont* enhanced = nullptr) {
  Bitmap out = textRows({header}, 16, page.fine, enhanced);
  out.bits.insert(out.bits.begin(), size_t(8 * 216), 0);
  out.height += 8;
  out.bits.insert(out.bits.end(), page.bits.begin(), page.bits.end());
  out.height += page.height;
  return out;
}

// Rows [from, from + page.height) of got equal page, and the rest is white.
inline ::testing::AssertionResult samePixels(const Bitmap& page, const Bitmap& got, int from) {
  if (got.width != page.width) return ::testing::AssertionFailure() << "width " << got.width;
  if (got.height < from + page.height)
    return ::testing::AssertionFailure() << "height " << got.height << " < " << from + page.height;
  const size_t rb = size_t(page.rowBytes());
  for (int y = 0; y < page.height; ++y)
    if (std::memcmp(&page.bits[size_t(y) * rb], &got.bits[size_t(y + from) * rb], rb) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  for (int y = 0; y < from; ++y)
    for (size_t i = 0; i < rb; ++i)
      if (got.bits[size_t(y) * rb + i] != 0) return ::testing::AssertionFailure() << "header row " << y << " not white";
  return ::testing::AssertionSuccess();
}

// Qt fonts for the header line and the text cover (enhanced text).
struct EnhFonts {
  TEnhFont header, cover;
};

// A fax as the sending tests make it: a text cover, the pages of a fax file
// and the header line "FROM $F PAGE $P OF $N"; and the check of what the far
// end received of it.
struct CoveredFax {
  std::vector<Bitmap> pages;
  std::string apf, cover;

  // Writes the pages as OUT.APF and the cover as COVER.TXT into dir.
  CoveredFax(const std::filesystem::path& dir, std::vector<Bitmap> faxPages)
      : pages(std::move(faxPages)), apf((dir / "OUT.APF").string()), cover((dir / "COVER.TXT").string()) {
    EXPECT_TRUE(writeApf(apf, pages));
    writeFile(cover, "TO: $R\r\nRE: $S\r\n\r\nPAGES: $N\r\n");
  }
  // The files, the number, the header line and its values; Qt fonts when
  // enh is given.
  void setOn(TQvxSendFax& fax, const EnhFonts* enh = nullptr) const {
    fax.SetFaxFileExt("APF");
    fax.SetHeaderLine("FROM $F PAGE $P OF $N");
    fax.SetHeaderSender("ACME");
    fax.SetHeaderRecipient("BOB");
    fax.SetHeaderTitle("OFFER");
    fax.FaxFileList = {apf};
    fax.CoverFile = cover;
    fax.PhoneNumber = "5551234";
    if (enh) {
      fax.SetEnhTextEnabled(true);
      fax.SetEnhHeaderFont(enh->header);
      fax.SetEnhFont(enh->cover);
    }
  }
  // The header line of a sheet (0 the cover).
  std::string header(size_t sheet) const {
    return "FROM ACME PAGE " + std::to_string(sheet + 1) + " OF " + std::to_string(pages.size() + 1);
  }
  // The cover (in the first page's resolution) and every page arrived in
  // their resolution, pixel for pixel under their header lines.
  void expectArrived(const std::vector<Bitmap>& got, const EnhFonts* enh = nullptr) const {
    ASSERT_EQ(got.size(), pages.size() + 1);
    const TEnhFont* headerFont = enh ? &enh->header : nullptr;
    const std::string total = std::to_string(pages.size() + 1);
    const bool fine = pages.front().fine;
    const Bitmap text = textRows({"TO: BOB", "RE: OFFER", "", "PAGES: " + total}, 48, fine, enh ? &enh->cover : nullptr);
    EXPECT_EQ(got[0].fine, fine);
    EXPECT_TRUE(samePixels(stamped(header(0), text, headerFont), got[0], 0)) << "cover";
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(got[i + 1].fine, pages[i].fine) << "page " << i + 1;
      EXPECT_TRUE(samePixels(stamped(header(i + 1), pages[i], headerFont), got[i + 1], 0)) << "page " << i + 1;
    }
  }
};

// The lines of a history file without their time stamps; a line that does
// not end in CR LF or lacks its "YYYY-MM-DD HH:MM:SS " stamp is kept whole,
// so that the comparison shows it.
inline std::vector<std::string> historyLines(const std::string& path) {
  static const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)\r$)");
  std::vector<std::string> lines;
  std::istringstream in(readFile(path));
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) lines.push_back(std::regex_match(line, m, stamped) ? m[1].str() : line);
  return lines;
}

}  // namespace qvx::test
