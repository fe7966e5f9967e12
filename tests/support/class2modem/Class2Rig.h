#pragma once
// A Class 2/2.0 test modem whose line leads to spandsp's fax terminal: the
// Class 1 modem and the terminal of faxmodem's TerminalRig, with the Class 2
// modem in front of that Class 1 modem.
#include <memory>

#include "class2modem/Class2Modem.h"
#include "faxmodem/FaxModemRig.h"

namespace qvx::test {

struct Class2Rig {
  explicit Class2Rig(const FaxTerminalOptions& terminalOptions, Class2ModemOptions modemOptions = {},
                     const SimLine::CallPolicy& policy = {});
  TerminalRig line;
  std::unique_ptr<Class2Modem> modem;
  FaxTerminal& terminal() { return *line.terminal; }
};

}  // namespace qvx::test
