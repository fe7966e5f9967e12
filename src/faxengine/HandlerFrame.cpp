/*
 * Runs the shared event loop of both fax state machines, with a MachineRules table supplying each
 * machine's states and callbacks. Each pass handles a cancel or a due status report, collects
 * modem frames and lines in collecting states, runs the state's own code, and lets passEnd decide
 * whether another pass runs at once.
 */
#include "faxengine/HandlerFrame.h"

#include "faxengine/FaxCodes.h"
#include "serial/Dispatcher.h"

namespace qvx {

void setUpStep(TFaxSession& s, const FaxEvent& e, int next, const std::string& command, int abortState) {
  // Only a complete modem line moves this step; any other event leaves the state unchanged.
  if (!e.line) return;
  // The test looks for "OK" anywhere in the line, so a longer response containing it also passes.
  if (isOk(s.modem.response)) {
    if (!command.empty()) SendCommand(s, command);
    s.state = next;
  } else {
    setError(s, ecFaxInitError);
    s.state = abortState;
  }
}

void runMachine(TFaxSession& s, const MachineRules& rules, unsigned msg, int trigger) {
  // The recursive mutex lets the same thread lock it again without deadlock.
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  TFaxCommon& c = s.common;
  if (msg == tmTriggerAvail) trigger = 0;
  // The exchange clears the request, so one cancel is handled once, and it replaces whatever event
  // arrived.
  if (s.cancelRequested.exchange(false)) {
    msg = 0x7EA0;  // fmCancel
    trigger = 0;
  }
  // A trigger that is none of this session's timers or buffer triggers is ignored.
  if (trigger != 0 && trigger != c.replyTrigger && trigger != c.statusTimer && trigger != c.bufferFreeTrigger &&
      trigger != c.bufferEmptyTrigger)
    return;
  if (s.state == rules.abortState || s.state == rules.doneState || !c.dispatcher) return;
  FaxEvent e{msg, trigger, false};
  for (;;) {
    if (c.dispatcher->Logging())
      c.dispatcher->AddDispatchEntry(dtFax, std::int64_t(c.dispatcher->OutBuffUsed()), rules.traceName(s.state));
    bool runStateCode = true;
    if (e.cancel()) {
      c.progress = fpUserAbort;
      setError(s, ecCancelRequested);
      s.state = rules.abortState;
      reportStatus(s, false, false);
    } else if (e.trigger == c.statusTimer || s.modem.forceStatus) {
      s.modem.forceStatus = false;
      reportStatus(s, false, false);
      armStatusTimer(s);
      if (e.trigger == c.statusTimer) {
        if (rules.statusTimerReturns) return;
        runStateCode = false;
      }
    }
    if (runStateCode && !e.cancel() && rules.collecting(s.state)) {
      if (e.trigger == 0) {
        const int before = s.state;
        bool stateChanged = false;
        // Frames are handled one after another until a full line arrives, nothing more is
        // buffered, or onFrame reports a state change.
        for (;;) {
          const Collected got = CollectResponse(s);
          if (got == Collected::Nothing) break;
          if (got == Collected::Frame) {
            if (!rules.onFrame(s)) {
              stateChanged = true;
              break;
            }
            continue;
          }
          e.line = true;
          break;
        }
        // Nothing new and no state change means the state code need not run for this event.
        if (!e.line && !stateChanged && s.state == before) return;
        if (e.line && !rules.onLine(s)) runStateCode = false;
        if (stateChanged) runStateCode = false;
      } else if (e.trigger == c.replyTrigger) {
        rules.onReplyTimeout(s);
        runStateCode = false;
      }
    }
    if (runStateCode) rules.runState(s, e);
    if (s.returnFromHandler) {
      s.returnFromHandler = false;
      return;
    }
    if (e.line) s.modem.response.clear();  // the line has been dealt with
    if (s.state == rules.doneState) return;
    const PassEnd end = rules.passEnd(s.state);
    if (end == PassEnd::Return) return;
    // An IfInput state loops again only while more characters are already waiting.
    if (end == PassEnd::IfInput && !c.dispatcher->CharReady()) return;
    e = FaxEvent{};
  }
}

}  // namespace qvx
