#pragma once
// Ready-made lines for tests: a T.31 modem on a pseudo-terminal wired to a
// spandsp fax terminal, or two T.31 modems wired to each other.
#include <memory>

#include "faxmodem/FaxTerminal.h"
#include "faxmodem/PtyModem.h"
#include "faxmodem/SimLine.h"

namespace qvx::test {

struct TerminalRig {
  explicit TerminalRig(const FaxTerminalOptions& options, const SimLine::CallPolicy& policy = {},
                       const LineImpairment& impairment = {});
  PtyModem* modem = nullptr;
  FaxTerminal* terminal = nullptr;
  std::unique_ptr<SimLine> line;  // running from construction to destruction
};

struct ModemPairRig {
  ModemPairRig();
  PtyModem* caller = nullptr;
  PtyModem* callee = nullptr;
  std::unique_ptr<SimLine> line;
};

}  // namespace qvx::test
