#pragma once
// Asking the modem on a port which fax classes it supports and recommending
// one: the steps, the texts of the three class labels and the status, and
// the questions on the way. The fax class checker window shows what this
// reports.
#include <array>
#include <functional>
#include <set>
#include <string>

#include "common/FaxClass.h"
#include "serial/ComPort.h"

namespace qvx {

struct TClassCheckState {
  std::string status;
  // "Class 1   : ...", "Class 2   : ...", "Class 2.0 : ..."
  std::array<std::string, 3> labels = {"Class 1 :", "Class 2 :", "Class 2.0 :"};
  bool class20Bold = false;  // a recommendation of Class 2.0 is shown in bold
  // The recommendation: 0 Class 1, 1 Class 2, 2 Class 2.0, -1 none.
  int recommended = -1;
  std::string recommendedName;  // "Class 1" ...; empty with none
};

struct TClassCheckHooks {
  std::function<void(const TClassCheckState&)> show;  // the state changed; let it be seen
  std::function<bool(const std::string& caption, const std::string& text)> ask;  // yes/no
  std::function<void(const std::string& text)> inform;                           // information box
  std::function<void()> beep;
  // The modem's fax classes (the lent fax sender's QueryFaxClasses); may raise.
  std::function<std::set<TFaxClass>()> queryFaxClasses;
};

// Runs the check on the lent port for port number `portNumber` and returns
// the final state. The port is closed at the end.
TClassCheckState CheckFaxClasses(TQvxComPort& port, int portNumber, const TClassCheckHooks& hooks);

// The question the wizard asks after the check when the recommendation is
// not the receiving class it shows ("Set fax class as Class 2.0 ?"), or ""
// when there is nothing to ask. `receiveItem` is the receiving class
// group's item (0 auto detect .. 3 class 2.0).
std::string FaxClassFollowUpQuestion(const TClassCheckState& result, int receiveItem);

}  // namespace qvx
