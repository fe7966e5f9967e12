// The receiving state machine: the states every class shares (set-up,
// waiting for calls, answering, page data, end of a call) and the Class 1
// phase B, training check and end-of-page procedure; the Class 2 and 2.0
// states are in ReceiveClass2.cpp.
#include <atomic>

#include "faxengine/FaxCodes.h"
#include "faxengine/FrameParse.h"
#include "faxengine/PageData.h"
#include "faxengine/ReceiveSteps.h"
#include "faxengine/T30Frames.h"
#include "serial/Dispatcher.h"

namespace qvx {

using namespace receiving;

namespace {
// Shared by every session in the process. In rfAnswer, exchange(true) lets one session at a time
// send ATA; any other session leaves its state at rfAnswer and sets returnFromHandler.
std::atomic<bool> answerBusy{false};  // process-wide, around the answer step

// Waits 20 ms, then puts the frame that buildFrame makes from the control field, the final flag
// and the optional information field.
void sendFrame(TFaxSession& s, std::uint8_t fcf, bool final, std::string_view fif = {}) {
  waitMs(20);
  port(s).PutString(buildFrame(fcf, final, fif));
}

// Resets the per-call counters and identifiers, raises DTR and RTS, and selects the fax class:
// AT+FCLASS=1 for Class 1, or the Class 2 table's select command. It then arms the reply trigger
// and moves to the first init state of that class.
void rfInitState(TFaxSession& s) {
  TFaxCommon& c = s.common;
  s.lastByte = 255;
  s.modem.response.clear();
  s.nextDocument = 3;
  c.currentPage = 0;
  s.modem.ringCounter = 0;
  c.bytesDone = 0;
  c.remoteId.clear();
  c.faxFile.clear();
  c.phoneNumber.clear();
  s.modem.pageGood = false;
  s.eomReceived = false;
  s.pageInProgress = false;
  if (s.constantStatus) startStatus(s);
  if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
  port(s).SetDTR(true);
  port(s).SetRTS(true);
  SendCommand(s, c.faxClass == fcClass1 ? std::string("AT+FCLASS=1") : s.modem.class2.selectClass);
  armReplyTrigger(s, s.modem.replyTimeout);
  s.state = c.faxClass == fcClass1 ? rf1Init1 : rf2Init1;
}

// Reads bytes while they are waiting and the reply time has not run out, feeding each one to the
// training check. Good moves on to rf1FinTrn. Failed sends AT+FTH=3 to answer with FTT, moves to
// rf1Retrain and then drains the bytes still waiting without counting or checking them.
void collectTraining(TFaxSession& s) {
  TFaxModemData& m = s.modem;
  bool failed = false;
  port(s).Yield();
  while (port(s).CharReady() && !replyExpired(s)) {
    port(s).Yield();
    std::uint8_t b = 0;
    if (port(s).GetChar(b) != 0) break;
    if (failed) continue;  // the rest (the modem's no-carrier line) is consumed
    ++s.common.bytesDone;
    const TrainingCheck::Result r = m.training.feed(b);
    if (r == TrainingCheck::Good) {
      s.state = rf1FinTrn;
      RestartReply(s);
      return;
    }
    if (r == TrainingCheck::Failed) {
      failed = true;
      SendTurnaround(s, "AT+FTH=3");
      s.state = rf1Retrain;
    }
  }
  // The time ran out with no verdict from the training check; a failed training already has its
  // answer on the way, so it is not aborted here.
  if (!failed && replyExpired(s)) abortWith(s, ecTimeout);
}

// Runs one step for the current state. ok, connect and noCarrier are only true for line events, so
// trigger events never match them.
void runState(TFaxSession& s, const FaxEvent& e) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const bool ok = e.line && isOk(line(s));
  const bool connect = e.line && isConnect(line(s));
  const bool noCarrier = e.line && isNoCarrier(line(s));
  auto unexpected = [&] { ignoreLine(s, e); };
  switch (s.state) {
    case rfInit: rfInitState(s); break;
    case rf1Init1:
      if (ok) {
        SwitchBaud(s, true);
        disarmReplyTrigger(s);
        c.progress = fpWaiting;
        s.state = rfWaiting;
      } else if (e.line) abortWith(s, ecFaxInitError);
      break;
    case rfWaiting:
      if (e.line && hasText(line(s), "RING")) {
        // The call is answered on the answerOnRing-th RING. Earlier rings only restart the reply
        // time.
        if (++m.ringCounter >= m.answerOnRing) {
          s.nextDocument = 3;
          startStatus(s);
          armReplyTrigger(s, m.replyTimeout);
          s.state = rfAnswer;
        } else RestartReply(s);
      } else if (e.line && hasText(line(s), "NO C")) {
        c.progress = fpNoConnect;
        m.forceStatus = true;
      } else if (connect) {
        abortWith(s, ecFaxDataCall);
      } else if (e.line && (hasText(line(s), "VOICE") || hasText(line(s), "VCON"))) {
        abortWith(s, ecFaxVoiceCall);
      } else unexpected();
      break;
    case rfAnswer:
      if (answerBusy.exchange(true)) {
        s.returnFromHandler = true;
        break;
      }
      startStatus(s);
      SendCommand(s, "ATA");
      // Both the reply trigger and the reply timer get the dial wait.
      armReplyTrigger(s, m.dialWait);
      startReplyTimer(s, m.dialWait);
      c.progress = fpAnswering;
      m.forceStatus = true;
      s.state = c.faxClass == fcClass1 ? rf1SendCSI : rf2ValCnnct;
      answerBusy = false;
      break;
    case rf1SendCSI:
      if (connect) {
        // On the first CONNECT the CSI goes out as a non-final frame. The DIS follows in
        // rf1SendDIS as the final frame.
        sendFrame(s, fcfCSI, false, identifierField(c.stationId));
        RestartReply(s);
        s.state = rf1SendDIS;
      } else unexpected();
      break;
    case rf1SendDIS:
      if (connect) {
        const T30Fif dis = buildDIS(m.params.modulationIndex);
        sendFrame(s, fcfDIS, true, std::string_view(reinterpret_cast<const char*>(dis.data()), dis.size()));
        RestartReply(s);
      } else if (ok) {
        // After the DIS has been sent, the machine waits 400 ms and then listens for the caller's
        // frames.
        waitMs(400);
        SendTurnaround(s, "AT+FRH=3");
        armReplyTrigger(s, 54);
        s.state = rf1CollFrms;
      } else unexpected();
      break;
    case rf1CollFrms:
      if (connect) RestartReply(s);
      else if (ok) {
        // Receiving the training starts only after a final frame, and only when a modulation text
        // has been set. Otherwise the machine keeps listening for frames.
        if (m.finalFrame && !m.params.modulationText.empty()) {
          if (c.options & foSoftwareFlow) port(s).SWFlowEnable(6144, 2048, swfReceive);
          SendTurnaround(s, "AT+FRM=" + m.params.modulationText);
          startReplyTimer(s, m.replyTimeout);
          s.state = rf1StrtTrn;
        } else {
          SendTurnaround(s, "AT+FRH=3");
        }
      } else unexpected();
      break;
    case rf1CollRtry1:
      // At most five retries. Each one puts "AT\r\r", then AT+FTH=3, and sends the CSI and DIS
      // again.
      if (++m.retryCounter <= 5) {
        port(s).PutString("AT\r\r");
        s.state = rf1CollRtry2;
      } else abortWith(s, ecTimeout);
      break;
    case rf1CollRtry2:
      SendTurnaround(s, "AT+FTH=3");
      s.state = rf1SendCSI;
      break;
    case rf1StrtTrn:
      if (connect) {
        c.bytesDone = 0;
        m.nonZeroTraining = 0;
        m.training.reset();
        startReplyTimer(s, m.replyTimeout);
        s.state = rf1CollTrn;
      } else unexpected();
      break;
    case rf1CollTrn:
      // Events with trigger 0 read training bytes; any other trigger only checks whether the reply
      // time ran out.
      if (e.trigger == 0) collectTraining(s);
      else if (replyExpired(s)) abortWith(s, ecTimeout);
      break;
    case rf1Retrain:
      if (connect) {
        sendFrame(s, fcfFTT, true);
        // With modulation text "24" the call is aborted once the FTT is out; otherwise the machine
        // goes back to collecting frames after the modem's OK.
        if (m.params.modulationText == "24") abortWith(s, ecFaxTrainError);
        else RestartReply(s);
      } else if (ok) {
        SendTurnaround(s, "AT+FRH=3");
        s.state = rf1CollFrms;
      } else unexpected();
      break;
    case rf1FinTrn:
      // After a good training, the modem's NO CARRIER ends the training carrier; software flow is
      // turned off before the CFR is sent.
      if (noCarrier) {
        if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
        waitMs(20);
        SendTurnaround(s, "AT+FTH=3");
        s.state = rf1SendCFR;
      } else unexpected();
      break;
    case rf1SendCFR:
      if (connect) {
        if (c.options & foSoftwareFlow) port(s).SWFlowEnable(6144, 2048, swfReceive);
        sendFrame(s, fcfCFR, true);
        RestartReply(s);
      } else if (ok) {
        // Once the CFR has gone out, the modem is set to receive the page with the short-training
        // modulation. The component is asked to accept the fax at this point.
        SendTurnaround(s, "AT+FRM=" + std::string(shortModulationText(m.params.modulationIndex)));
        s.state = rf1WtPgCnnct;
        askAccept(s);
      } else unexpected();
      break;
    case rf1WtPgCnnct:
      if (connect) {
        c.progress = fpSessionParams;
        m.forceStatus = true;
        s.state = rfStartPage;
      } else unexpected();
      break;
    case rfStartPage: startPage(s); break;
    case rfGtPgDta:
      // The reply trigger fires only when no page data came in time.
      if (e.trigger == c.replyTrigger) {
        m.forceStatus = true;
        abortWith(s, ecTimeout);
        break;
      }
      {
        const int rc = StorePageData(s);
        // StorePageData returned an error, so the state goes straight to rfAbort without
        // abortWith.
        if (rc < 0) {
          m.forceStatus = true;
          s.state = rfAbort;
        } else if (rc == 1) {
          s.lastByte = 255;
          c.progress = fpGettingPage;
          m.forceStatus = true;
          RestartReply(s);
          if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
          // Class 1 next waits for NO CARRIER and the post-page frame; Class 2 waits for the
          // modem's page status report.
          s.state = c.faxClass == fcClass1 ? rf1FinPage : rf2GtPgRslt;
        }
      }
      break;
    case rf1FinPage:
      if (noCarrier) {
        SendTurnaround(s, "AT+FRH=3");
        s.state = rf1WaitEOP;
      } else unexpected();
      break;
    case rf1WaitEOP:
      if (connect) RestartReply(s);
      else if (ok) {
        if (m.finalFrame) {
          m.finalFrame = false;
          // The frame code is compared with kXBit masked off. MPS and EOM both mean more pages
          // follow; EOM also sends the call back through CSI and DIS.
          const std::uint8_t code = std::uint8_t(m.lastFrameCode & ~kXBit);
          m.morePages = code == fcfMPS || code == fcfEOM;
          s.eomReceived = code == fcfEOM;
          m.pageGood = true;
          c.progress = fpGettingEOP;
          m.forceStatus = true;
          s.state = rf1WritePage;
        } else {
          SendTurnaround(s, "AT+FRH=3");
        }
      } else unexpected();
      break;
    case rf1WritePage: {
      // The page is finished in the file before the MCF is sent, and a file error aborts the call.
      const int rc = FinishPage(s);
      if (rc != 0) {
        abortWith(s, rc);
        break;
      }
      SendTurnaround(s, "AT+FTH=3");
      c.progress = fpGettingEOD;
      m.pageGood = true;
      m.forceStatus = true;
      s.state = rf1SendMCF;
      break;
    }
    case rf1SendMCF:
      if (connect) {
        // After EOM with more pages, the MCF goes out non-final and the CSI follows at once. In
        // every other case the MCF is final.
        if (s.eomReceived && m.morePages) {
          sendFrame(s, fcfMCF, false);
          RestartReply(s);
          s.state = rf1SendCSI;
        } else {
          sendFrame(s, fcfMCF, true);
          RestartReply(s);
        }
      } else if (ok) {
        // After the MCF: an EOM goes back to phase B, an MPS sets the modem up for the next page's
        // data, and anything else closes the file and waits for the DCN.
        if (m.morePages && s.eomReceived) {
          waitMs(200);
          SendTurnaround(s, "AT+FTH=3");
          s.state = rf1SendCSI;
        } else if (m.morePages) {
          // Later pages come with the short training, as the first one.
          SendTurnaround(s, "AT+FRM=" + std::string(shortModulationText(m.params.modulationIndex)));
          s.nextDocument = 2;
          s.state = rf1WtPgCnnct;
        } else {
          waitMs(200);
          SendTurnaround(s, "AT+FRH=3");
          closeReceivedFax(s);
          s.state = rf1WaitDCN;
        }
      } else unexpected();
      break;
    case rf1WaitDCN:
      if (connect) RestartReply(s);
      else if (ok) {
        // The DCN, as the final frame, leads to ATH.
        if (m.finalFrame) {
          SendCommand(s, "ATH");
          s.state = rf1WtHngp;
        } else SendTurnaround(s, "AT+FRH=3");
      } else unexpected();
      break;
    case rf1WtHngp:
      if (ok) {
        c.progress = fpGotHangup;
        m.forceStatus = true;
        s.state = rfComplete;
      } else unexpected();
      break;
    case rfComplete: complete(s, e.cancel()); break;
    case rfAbort: abortCall(s, e.cancel()); break;
    default: runClass2ReceiveState(s, e); break;
  }
}

// The receive rules' state predicate. The ranges rely on the enum order that receiveStateName's
// table follows, so inserting a state inside a range adds it here. rfInit, rfAnswer, the retry
// states, rf1CollTrn, rf1Timeout, rfStartPage, rfGtPgDta, rf1WritePage, rfComplete, rfAbort and
// rfDone are left out.
bool collecting(int st) {
  return (st >= rf1Init1 && st <= rfWaiting) || st == rf1SendCSI || st == rf1SendDIS || st == rf1CollFrms ||
         st == rf1StrtTrn || (st >= rf1Retrain && st <= rf2GtCnnct) || st == rf1FinPage || st == rf1WaitEOP ||
         (st >= rf1SendMCF && st <= rf2GetFHNG);
}

bool onFrame(TFaxSession& s) {
  const FrameOutcome f = ParseReceivedFrame(s);
  // A cancel result while waiting for the DCN is taken as the normal end of the call, and the
  // error is cleared.
  if (f.result == ecCancelRequested && s.state == rf1WaitDCN) {
    s.common.error = 0;  // the normal end of the call
    return true;
  }
  if (f.result != 0) {
    abortWith(s, f.result);
    return false;
  }
  // A frame that asks for retraining sends the machine back to collecting frames after 200 ms.
  if (f.retrain) {
    waitMs(200);
    SendTurnaround(s, "AT+FRH=3");
    s.state = rf1CollFrms;
    return false;
  }
  return true;
}

bool onLine(TFaxSession& s) {
  const std::string& r = line(s);
  if (isError(r)) {
    abortWith(s, ecFaxBadModemResult);
    return false;
  }
  const std::string& prefix = s.modem.class2.hangupPrefix;
  // In Class 2 and 2.0, a hangup report in any state other than rf2GetFHNG ends the call as a
  // session error; the hangup code is kept.
  if (s.common.faxClass != fcClass1 && !prefix.empty() && hasText(r, prefix) && s.state != rf2GetFHNG) {
    s.modem.hangupCode = hangupCode(r);
    abortWith(s, ecFaxSessionError);
    return false;
  }
  return true;
}

void onReplyTimeout(TFaxSession& s) {
  switch (s.state) {
    // A CSI timeout only leads to a retry once retries have begun; the first timeout in this state
    // aborts the call.
    case rf1SendCSI:
      if (s.modem.retryCounter > 0) s.state = rf1CollRtry1;
      else abortWith(s, ecTimeout);
      break;
    case rf1CollFrms: s.state = rf1CollRtry1; break;
    // No DCN in time still completes the call normally.
    case rf1WaitDCN: s.state = rfComplete; break;
    default: abortWith(s, ecTimeout); break;
  }
}

// RunAgain for rfInit, rfAnswer, rfStartPage, rf1WritePage, rfComplete and rfAbort; Return for the
// retry states, rf1CollTrn and rfDone; IfInput for all others.
PassEnd passEnd(int st) {
  switch (st) {
    case rfInit: case rfAnswer: case rfStartPage: case rf1WritePage: case rfComplete: case rfAbort:
      return PassEnd::RunAgain;
    case rf1CollRtry1: case rf1CollRtry2: case rf1CollTrn: case rfDone:
      return PassEnd::Return;
    default:
      return PassEnd::IfInput;
  }
}

// Binds the receive callbacks, together with rfAbort and rfDone, into the rules that runMachine
// drives.
const MachineRules kReceiveRules{rfAbort, rfDone, true, &collecting, &onFrame, &onLine, &onReplyTimeout,
                                 &runState, &passEnd, &receiveStateName, 79};
}  // namespace

const char* receiveStateName(int state) {
  static const char* const names[] = {
      "rfNone", "rfInit", "rf1Init1", "rf2Init1", "rf2Init1A", "rf2Init1B", "rf2Init2", "rf2Init3", "rfWaiting",
      "rfAnswer", "rf1SendCSI", "rf1SendDIS", "rf1CollFrms", "rf1CollRtry1", "rf1CollRtry2", "rf1StrtTrn",
      "rf1CollTrn", "rf1Timeout", "rf1Retrain", "rf1FinTrn", "rf1SendCFR", "rf1WtPgCnnct", "rf2ValCnnct",
      "rf2GtSndID", "rf2GtCnnct", "rfStartPage", "rfGtPgDta", "rf1FinPage", "rf1WaitEOP", "rf1WritePage",
      "rf1SendMCF", "rf1WaitDCN", "rf1WtHngp", "rf2GtPgRslt", "rf2GetFHNG", "rfComplete", "rfAbort", "rfDone"};
  // A state outside the table gives an empty name.
  return state >= 0 && state <= rfDone ? names[state] : "";
}

// Ignores a message whose lParam maps to no session. Only the low 16 bits of wParam reach
// runMachine.
void ReceiveFaxHandler(unsigned msg, unsigned wParam, std::int32_t lParam) {
  TFaxSession* s = sessionOf(lParam);
  if (!s) return;
  runMachine(*s, kReceiveRules, msg, int(wParam & 0xFFFF));
}

}  // namespace qvx
