/*
 * Helpers shared by the fax commands: choosing a serial port from --port or --device, the fax
 * class, a Qt application for events, and progress output. A command is expected to make the Qt
 * application with ensureEventLoop, attach printProgress's handlers, start the component, and then
 * block in runUntilFinish, which spins the event loop until the component's finish callback fires.
 * SIGINT and SIGTERM only set a flag; the loop sees it on its next wake and cancels the session
 * once, then keeps waiting for the finish report.
 */
#include "cli/FaxCliSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "common/PortDevices.h"
#include "faxengine/FaxCodes.h"
#include "settings/Settings.h"

namespace qvx::cli {

namespace {
// sig_atomic_t is the type a signal handler may write; the loop reads it outside the handler.
volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }
}  // namespace

void ensureEventLoop(bool gui) {
  // Static because Qt keeps references to argc and argv; the application made below is never
  // deleted, so it lasts for the rest of the process.
  static int argc = 1;
  static char name[] = "qvxfax";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (gui) {
    // The third argument 0 keeps a platform the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QGuiApplication(argc, argv);
  } else {
    new QCoreApplication(argc, argv);
  }
}

TEnhFont enhFontFromArg(const std::string& value, const std::string& option) {
  TEnhFont font;
  // The last comma splits family from size: "DejaVu Sans,12" gives family "DejaVu Sans" and 12
  // points; without a comma the whole text is the family and the size keeps the TEnhFont default.
  const std::size_t comma = value.rfind(',');
  font.family = value.substr(0, comma);
  if (comma != std::string::npos) {
    const std::string size = value.substr(comma + 1);
    char* end = nullptr;
    const double points = std::strtod(size.c_str(), &end);
    // strtod must consume all of the size, so "12pt" or an empty size after the comma is refused.
    if (size.empty() || *end != '\0' || points < 4 || points > 72)
      throw UsageError(option + " takes FAMILY[,SIZE] with a size of 4 to 72 points");
    font.pointSize = points;
  }
  if (font.family.empty()) throw UsageError(option + " needs a font family");
  return font;
}

std::unique_ptr<TQvxComPort> portFromArgs(const Args& args) {
  auto port = std::make_unique<TQvxComPort>();
  // --device wins when both options are given: the device is mapped to port 1 and that port is
  // used.
  if (auto device = args.value("--device")) {
    setPortDevices({{1, *device}});
    port->SetComNumber(1);
  } else if (args.has("--port")) {
    // Settings are loaded first so the port number is resolved through their port mapping.
    LoadSettings();
    port->SetComNumber(args.integer("--port", 1, 1, 99));
  } else {
    throw UsageError("give the modem with --port N or --device DEV");
  }
  return port;
}

TFaxClass faxClassFromArgs(const Args& args, TFaxClass def) {
  const std::string c = args.value("--class", "");
  // No --class returns the caller's default.
  if (c.empty()) return def;
  if (c == "detect") return fcDetect;
  if (c == "1") return fcClass1;
  if (c == "2") return fcClass2;
  if (c == "2.0") return fcClass2_0;
  throw UsageError("--class takes detect, 1, 2 or 2.0");
}

void printProgress(TQvxCustomAbstractFax& fax) {
  // Shared so that every copy of the handler sees the same last code; a progress line is printed
  // only when the code changes and has a text.
  auto lastProgress = std::make_shared<int>(-1);
  fax.OnFaxStatus = [lastProgress](TQvxCustomAbstractFax& cp, bool, bool) {
    const int code = cp.ProgressCode();
    if (code == *lastProgress) return;
    *lastProgress = code;
    const std::string text = ProgressText(code);
    if (!text.empty()) std::cout << text << std::endl;
  };
  fax.OnFaxError = [](TQvxCustomAbstractFax&, int code) {
    std::cout << "Error " << code << ": " << faxEngineErrorText(code) << std::endl;
  };
}

int runUntilFinish(TQvxCustomAbstractFax& fax) {
  bool finished = false;
  int result = 0;
  // A finish handler set earlier still runs before the result is recorded.
  auto previous = fax.OnFaxFinish;
  fax.OnFaxFinish = [&](TQvxCustomAbstractFax& cp, int code) {
    if (previous) previous(cp, code);
    finished = true;
    result = code;
  };
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  bool cancelled = false;
  // Sleep in the event loop; the timer wakes it to look at the interrupt flag.
  QTimer tick;
  // Wakes WaitForMoreEvents at least every 100 ms so the interrupt flag is looked at even when the
  // component is quiet.
  tick.start(100);
  while (!finished) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // cancelled makes CancelSession run once; the loop still waits for the component to report its
    // finish.
    if (interrupted && !cancelled) {
      cancelled = true;
      fax.CancelSession();
    }
  }
  return result;
}

}  // namespace qvx::cli
