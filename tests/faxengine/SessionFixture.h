#pragma once
// What the end-to-end session tests share: a Qt event loop for the
// components' events, a data directory, pages, and a record of the events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TempHome.h"
#include "common/PortDevices.h"
#include "faxengine/FaxComponents.h"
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

// A serial port on the simulated modem's pseudo-terminal.
inline std::unique_ptr<TQvxComPort> portOn(const PtyModem& modem, int number = 1) {
  setPortDevices({{number, modem.devicePath()}});
  auto port = std::make_unique<TQvxComPort>();
  port->SetComNumber(number);
  return port;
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
