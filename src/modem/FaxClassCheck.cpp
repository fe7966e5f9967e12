/*
 * Runs the fax class check as a fixed chain of steps on a lent serial port: open it, confirm the
 * modem answers, reset the modem, then query its classes and pick a recommendation. ClassCheck
 * keeps one state object that each step updates and passes to the show hook, and each hook is
 * checked before use. A failing step stops the chain after fail() sets the status and marks all
 * three labels unknown. finish then always runs: it beeps, closes the port and shows the final
 * state.
 */
#include "modem/FaxClassCheck.h"

#include "modem/ModemHelpers.h"

namespace qvx {

namespace {

// The check's steps share the state and the hooks.
class ClassCheck {
 public:
  ClassCheck(TQvxComPort& port, int portNumber, const TClassCheckHooks& hooks)
      : port_(port), number_(std::to_string(portNumber)), hooks_(hooks) {
    port_.SetDevice({});
    port_.SetComNumber(portNumber);
  }

  TClassCheckState run() {
    // Short-circuiting runs each step only when the one before it succeeded.
    if (open() && modemAnswers() && resetAnswers()) determineClasses();
    finish();
    return s_;
  }

 private:
  void show() {
    if (hooks_.show) hooks_.show(s_);
  }
  void unknownLabels() {
    s_.labels = {"Class 1   : unknown", "Class 2   : unknown", "Class 2.0 : unknown"};
  }
  void fail(const std::string& status) {
    s_.status = status;
    unknownLabels();
    show();
  }
  std::string noResponse() const {
    return "No response from device on COM" + number_ + ". May not be a modem.";
  }

  bool open() {
    s_.status = "Opening Com Port...please wait";
    show();
    std::string message;
    if (OpenPort(port_, message)) return true;
    fail(message);
    return false;
  }

  bool modemAnswers() {
    WaitTicksProcessingEvents(12);
    if (CheckModem(port_)) return true;
    // Without an ask hook, a silent modem counts as a refusal to continue.
    if (hooks_.ask && hooks_.ask("NO MODEM RESPONSE", "The device on COM" + number_ +
                                                          " is not responding and may\rnot be a modem. "
                                                          "Continue with Fax Class Analysis?"))
      return true;
    fail(noResponse());
    return false;
  }

  bool resetAnswers() {
    if (ResetModemToFactorySettings(port_)) return true;
    // The information box comes first, then the same no-response status that a silent modem gets.
    if (hooks_.inform)
      hooks_.inform("We are unable to continue the test. \r\rThe modem did not respond to the reset string:   "
                    "(AT&F)\r\rIs the Communications Port (COM" + number_ +
                    ") correct? Please\rclick the Find Modem Port button on the Preferences screen to be sure.");
    fail(noResponse());
    return false;
  }

  void determineClasses() {
    s_.status = "Querying modem Fax Class support...";
    show();
    std::set<TFaxClass> classes;
    bool failed = false;
    try {
      // An exception from the hook is handled like an empty set, and so is a missing hook. Both
      // end in fail().
      if (hooks_.queryFaxClasses) classes = hooks_.queryFaxClasses();
    } catch (...) {
      failed = true;
    }
    // The status is cleared so that the first show of the labels carries no stale status text.
    s_.status.clear();
    const bool c1 = classes.count(fcClass1) > 0, c2 = classes.count(fcClass2) > 0,
               c20 = classes.count(fcClass2_0) > 0;
    if (failed || !(c1 || c2 || c20)) {
      fail("Unable to determine Fax Class support from modem on Com " + number_);
      return;
    }
    auto label = [](const char* name, bool supported) {
      return std::string(name) + (supported ? "Supported" : "Not Supported");
    };
    s_.labels = {label("Class 1   : ", c1), label("Class 2   : ", c2), label("Class 2.0 : ", c20)};
    // Class 1 is preferred over Class 2, and Class 2 over Class 2.0. Example: {Class 2, Class 2.0}
    // recommends Class 2 and adds the suffix to labels[1]. A Class 2.0 recommendation gets no
    // suffix; class20Bold marks it instead.
    if (c1) {
      s_.recommended = 0;
      s_.recommendedName = "Class 1";
      s_.labels[0] += " (recommended)";
    } else if (c2) {
      s_.recommended = 1;
      s_.recommendedName = "Class 2";
      s_.labels[1] += " (recommended)";
    } else {
      s_.recommended = 2;
      s_.recommendedName = "Class 2.0";
      s_.class20Bold = true;
    }
    show();
    s_.status = "Try using the recommended Fax Class (" + s_.recommendedName + ") or auto detect. " +
                "If you experience problems, try another supported class." +
                "\r\r(note: US Robotics users should read the help section on troubleshooting)";
    show();
  }

  void finish() {
    if (hooks_.beep) hooks_.beep();
    try {
      // Close errors are swallowed so that the final show still happens.
      port_.SetOpen(false);
    } catch (...) {
    }
    show();
  }

  TQvxComPort& port_;
  const std::string number_;
  const TClassCheckHooks& hooks_;
  TClassCheckState s_;
};

}  // namespace

TClassCheckState CheckFaxClasses(TQvxComPort& port, int portNumber, const TClassCheckHooks& hooks) {
  return ClassCheck(port, portNumber, hooks).run();
}

std::string FaxClassFollowUpQuestion(const TClassCheckState& result, int receiveItem) {
  // receiveItem runs from 0 (auto detect) to 3 (Class 2.0), one above recommended. Example:
  // recommended 2 with receiveItem 3 gives "". receiveItem 0 with recommended 0 asks "Set fax
  // class as Class 1 ?".
  if (result.recommended < 0 || result.recommended + 1 == receiveItem) return {};
  return "Set fax class as " + result.recommendedName + " ?";
}

}  // namespace qvx
