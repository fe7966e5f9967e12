/*
 * Opens the port with a message for the user on failure, and talks to a modem by sending a line
 * ending in CR and waiting for "OK". OpenPortMessage sorts a stored exception into serial-layer
 * codes and other exceptions. CheckModem tries a bare "AT" and then the Resetting String setting.
 * WaitTicksProcessingEvents pumps application events, so the window stays responsive during waits.
 */
#include "modem/ModemHelpers.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <thread>

#include "common/Ticks.h"
#include "settings/Settings.h"

namespace qvx {

namespace {

// At 55 ms per tick, this is about two seconds for an answer.
constexpr int kAnswerTicks = 36;
constexpr int kSettleTicks = 12;
const char* const kCrLf = "\r\n";

std::string unableToOpen(int portNumber) {
  return "Unable to open the specified communications port ( Com" + std::to_string(portNumber) + " )";
}

// A failure that is no serial-layer code (this form has no blank before
// the parenthesis).
std::string otherFailure(int portNumber, const std::string& what) {
  return "Unable to open the specified communications port( Com" + std::to_string(portNumber) + " )" + kCrLf +
         "Error message: " + what;
}

// Puts text + CR and waits for "OK"; false on any failure.
bool putAndWaitForOk(TQvxComPort& port, const std::string& text) {
  try {
    // A nonzero return from PutString counts as no answer, without waiting.
    if (port.PutString(text + "\r") != 0) return false;
    return port.WaitForString("OK", kAnswerTicks, true);
  } catch (...) {
    return false;
  }
}

bool isBlank(const std::string& s) {
  // Blank means only spaces and control characters; an empty string is blank too, so an empty
  // Resetting String is never sent.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

}  // namespace

std::string OpenPortMessage(int portNumber, const std::exception_ptr& failure) {
  try {
    // Rethrowing lets the catch clauses below sort the stored failure by its type.
    std::rethrow_exception(failure);
  } catch (const ESerialError& e) {
    int code = e.ErrorCode();
    if (code == ecHardware || code == ecAlreadyOpen)
      return "The communications port is in use ( Com " + std::to_string(portNumber) + " )" + kCrLf + kCrLf +
             "Please make sure that all communication " + "programs (internet, AOL, etc) are closed, and then try " +
             "again.";
    if (code == ecBadId) return unableToOpen(portNumber);
    std::string text = serialErrorText(code);
    return unableToOpen(portNumber) + kCrLf + "Error message: " + (text.empty() ? "Unknown error" : text);
  } catch (const std::exception& e) {
    return otherFailure(portNumber, e.what());
  } catch (...) {
    return otherFailure(portNumber, "Unknown error");
  }
}

bool OpenPort(TQvxComPort& port, std::string& message) {
  message.clear();
  try {
    port.SetOpen(true);
    return true;
  } catch (...) {
    // The exception is captured inside the catch so OpenPortMessage can classify it.
    message = OpenPortMessage(port.ComNumber(), std::current_exception());
    return false;
  }
}

bool CheckModem(TQvxComPort& port) {
  try {
    WaitTicksProcessingEvents(kSettleTicks);
    if (putAndWaitForOk(port, "AT")) return true;
    const std::string& reset = QvxSettings().ResetString;
    // The reset string is sent only when "AT" got no "OK" and the setting is not blank.
    return !isBlank(reset) && putAndWaitForOk(port, reset);
  } catch (...) {
    return false;
  }
}

bool SendModemCommand(TQvxComPort& port, std::string& command) {
  try {
    std::string upper = command;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "AT" is looked for anywhere, ignoring case, so "ath" is sent as it is, while "Z" becomes
    // "ATZ" in the caller's own string.
    if (upper.find("AT") == std::string::npos) command = "AT" + command;
    return putAndWaitForOk(port, command);
  } catch (...) {
    return false;
  }
}

bool ResetModemToFactorySettings(TQvxComPort& port) { return putAndWaitForOk(port, "AT&F"); }

void WaitTicksProcessingEvents(int ticks) {
  // The end time is fixed once; with 5 ms sleeps, the wait can run a few milliseconds past it, and
  // zero or negative ticks return at once.
  const std::int64_t end = millisecondClock() + ticks * kTickMs;
  while (millisecondClock() < end) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qvx
