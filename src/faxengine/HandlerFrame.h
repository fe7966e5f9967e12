#pragma once
// The event handler frame both state machines run in: which events count,
// cancel and status reports, collecting modem lines and frames, the state's
// own work, and the end-of-pass rule.
#include <cstdint>
#include <string>

#include "faxengine/EngineCore.h"

namespace qvx {

struct FaxEvent {
  unsigned msg = 0;     // the message (fmCancel for a cancel)
  int trigger = 0;      // 0 = data arrived or a direct call
  bool line = false;    // a complete line is in the response
  bool cancel() const { return msg == 0x7EA0; }
};

enum class PassEnd { RunAgain, IfInput, Return };

struct MachineRules {
  int abortState;
  int doneState;
  bool statusTimerReturns;                    // receiver: a status timer event ends the call
  bool (*collecting)(int state);
  // A complete frame: returns false when the state was changed (stop collecting).
  bool (*onFrame)(TFaxSession& s);
  // A complete line before the state sees it: returns false when handled.
  bool (*onLine)(TFaxSession& s);
  void (*onReplyTimeout)(TFaxSession& s);     // reply timer trigger in a collecting state
  void (*runState)(TFaxSession& s, const FaxEvent& e);
  PassEnd (*passEnd)(int state);
  const char* (*traceName)(int state);
  int traceBase;
};

// A step of the modem set-up: on "OK" sends the next command (if any) and
// goes to `next`; any other line fails the set-up (-8063, `abortState`).
void setUpStep(TFaxSession& s, const FaxEvent& e, int next, const std::string& command, int abortState);

// Runs the handler frame for one call of the serial layer (or a direct call).
void runMachine(TFaxSession& s, const MachineRules& rules, unsigned msg, int trigger);

}  // namespace qvx
