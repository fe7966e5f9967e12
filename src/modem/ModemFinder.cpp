/*
 * Searches for a modem on one port object lent by the caller: first COM1..COM6 by number, then
 * each given serial device that none of those numbers already reaches. TryPort opens, checks and
 * closes the port and turns each outcome into a result and its text. FindModem collects the
 * results and reports each step through the optional callbacks, so a window can show progress.
 * FindModemAdvice then picks the final message, preferring a COM port, then a device, then the
 * in-use hint.
 */
#include "modem/ModemFinder.h"

#include "common/PortDevices.h"
#include "modem/ModemHelpers.h"

namespace qvx {

TPortResult TryPort(TQvxComPort& port) {
  TPortResult r;
  try {
    port.SetOpen(true);
    r = CheckModem(port) ? TPortResult{TPortOutcome::Modem, "MODEM"}
                         : TPortResult{TPortOutcome::Unknown, "Unknown"};
  } catch (const ESerialError& e) {
    const int code = e.ErrorCode();
    // Both hardware and already-open errors are reported as in use, since another program holding
    // the port is the likely cause.
    if (code == ecHardware || code == ecAlreadyOpen) {
      r = {TPortOutcome::InUse, "Port is already open (could be modem)"};
    } else if (code == ecBadId) {
      r = {TPortOutcome::Missing, "Port does not exist"};
    } else {
      const std::string text = serialErrorText(code);
      r = {TPortOutcome::Failed, text.empty() ? "Unknown Error" : text};
    }
  } catch (const std::exception& e) {
    r = {TPortOutcome::Failed, std::string("ERROR: ") + e.what()};
  }
  // Closing runs in its own try, even after a failed open, so a close error never replaces the
  // result already chosen.
  try {
    port.SetOpen(false);
  } catch (...) {
  }
  return r;
}

// Returns a pointer into `devices`; it stays valid only while this result lives and that vector is
// unchanged.
const TSerialDevice* TFindModemResult::foundDevice() const {
  for (const Device& d : devices)
    if (d.result.outcome == TPortOutcome::Modem) return &d.device;
  return nullptr;
}

namespace {

// True when one of COM1..COM6 opens this device already.
bool reachedByComPort(const TSerialDevice& d) {
  for (int i = kFirstComPort; i <= kLastComPort; ++i)
    if (SameDevice(portDevice(i), d.device)) return true;
  return false;
}

}  // namespace

TFindModemResult FindModem(TQvxComPort& port, const std::vector<TSerialDevice>& devices,
                           const TFindModemView& view) {
  TFindModemResult result;
  try {
    // Clears any device left on the lent port before the numbered ports are tried.
    port.SetDevice({});
    for (int i = kFirstComPort; i <= kLastComPort; ++i) {
      const std::string prefix = "Com " + std::to_string(i) + ": ";
      if (view.portCaption) view.portCaption(i, prefix + "TESTING");
      port.SetComNumber(i);
      const TPortResult r = TryPort(port);
      // Only the first COM port with a modem is kept in `found`; later ones still get their
      // caption.
      if (r.outcome == TPortOutcome::Modem && result.found == -1) result.found = i;
      if (r.outcome == TPortOutcome::InUse) result.someInUse = true;
      result.captions.push_back(prefix + r.text);
      if (view.portCaption) view.portCaption(i, result.captions.back());
    }
    for (const TSerialDevice& d : devices) {
      // Skips a device that one of COM1..COM6 already opens, so the same hardware is not tried
      // twice.
      if (reachedByComPort(d)) continue;
      if (view.deviceResult) view.deviceResult(d, "TESTING");
      port.SetDevice(d.device);
      const TPortResult r = TryPort(port);
      if (r.outcome == TPortOutcome::InUse) result.someInUse = true;
      result.devices.push_back({d, r});
      if (view.deviceResult) view.deviceResult(d, r.text);
    }
  } catch (...) {
    // An unexpected failure ends the search with what was found so far.
  }
  // Runs after an exception as well; the COM number is left at the last one tried.
  port.SetDevice({});
  return result;
}

std::string FindModemAdvice(const TFindModemResult& result) {
  // A COM port wins over a device. For example, found = 3 gives "A modem was found on Com Port 3.
  // We suggest setting the Port as Com 3."
  if (result.found != -1)
    return "A modem was found on Com Port " + std::to_string(result.found) + ". " +
           "We suggest setting the Port as Com " + std::to_string(result.found) + ".";
  if (const TSerialDevice* d = result.foundDevice())
    return "A modem was found on " + d->description() +
           ", which none of the Com ports uses yet. It can be set up as the selected Com port.";
  // The in-use hint is shown only when no modem answered anywhere.
  if (result.someInUse)
    return "No modem found. Please make sure that all communication programs (internet, AOL, etc) are closed, "
           "and then try again. If you know which Com port your modem uses, you can also just set the Port to "
           "that setting";
  return "No modem found. If you know which Com port your modem uses, you can also just set the Port to that "
         "setting. Please note that Quorvexdoes not work with CABLE, DSL or ISDN connections.";
}

}  // namespace qvx
