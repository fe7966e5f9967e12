/*
 * Builds the two rigs: each creates its stations, keeps raw pointers to them and gives ownership
 * to a SimLine whose thread it starts.
 */
#include "faxmodem/FaxModemRig.h"

namespace qvx::test {

TerminalRig::TerminalRig(const FaxTerminalOptions& options, const SimLine::CallPolicy& policy,
                         const LineImpairment& impairment) {
  auto m = std::make_unique<PtyModem>();
  auto t = std::make_unique<FaxTerminal>(options);
  // The pointers are taken before the moves and stay valid as long as line lives.
  modem = m.get();
  terminal = t.get();
  line = std::make_unique<SimLine>(std::move(m), std::move(t));
  line->setCallPolicy(policy);
  line->setImpairment(impairment);
  line->start();
}

ModemPairRig::ModemPairRig() {
  auto a = std::make_unique<PtyModem>();
  auto b = std::make_unique<PtyModem>();
  caller = a.get();
  callee = b.get();
  line = std::make_unique<SimLine>(std::move(a), std::move(b));
  line->start();
}

}  // namespace qvx::test
