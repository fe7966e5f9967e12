// The sending state machine: fax after fax, the states every class shares
// (set-up, dialling, page data, end of a fax) and the Class 1 dialogue with
// the remote; the Class 2 and 2.0 states are in SendClass2.cpp.
#include <atomic>

#include "common/Ticks.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/FrameParse.h"
#include "faxengine/PageData.h"
#include "faxengine/SendSteps.h"
#include "faxengine/T30Frames.h"
#include "serial/Dispatcher.h"

namespace qvx {

using namespace sending;

namespace {
std::atomic<bool> getEntryBusy{false};  // process-wide, around the next-fax request

// Each frame waits 20 ms first and always carries the X bit in its control field; final marks the
// last frame of the group.
void sendFrame(TFaxSession& s, std::uint8_t fcf, bool final, std::string_view fif = {}) {
  waitMs(20);
  port(s).PutString(buildFrame(std::uint8_t(fcf | kXBit), final, fif));
}

// Besides sending DCS, this stores the long-training modulation text that tf1DCSRspns then puts in
// "AT+FTM=".
void sendDCS(TFaxSession& s) {
  T30Params& p = s.modem.params;
  const T30Fif dcs = buildDCS(p, pageFine(s), pageWide(s));
  p.modulationText = std::string(longModulationText(p.modulationIndex));
  sendFrame(s, fcfDCS, true, std::string_view(reinterpret_cast<const char*>(dcs.data()), dcs.size()));
}

void sendTCF(TFaxSession& s) {
  static const std::uint8_t zeros[8192] = {};
  // Zero bytes for the training check: 18 per 100 of the session rate, capped at the 8192-byte
  // table. For example, 9600 gives 96*18 = 1728 bytes and 14400 gives 2592; the cap is reached
  // from 45600 upward.
  const std::size_t n = std::min<std::size_t>(std::size_t(s.modem.params.sessionRate / 100) * 18, sizeof zeros);
  port(s).PutBlock(zeros, n);
  port(s).PutString(kDataEnd);
}

void getEntry(TFaxSession& s) {
  TFaxCommon& c = s.common;
  // The flag is process-wide, so a second session that arrives while one is asking the sink leaves
  // this pass at once and does not ask; it is cleared as soon as nextFax returns.
  if (getEntryBusy.exchange(true)) {
    s.returnFromHandler = true;
    return;
  }
  NextFax fax;
  // A fax with an empty phone number counts as no fax, so the run ends through tfCompleteOK.
  const bool got = c.sink && c.sink->nextFax(fax) && !fax.phoneNumber.empty();
  getEntryBusy = false;
  if (!got) {
    s.state = tfCompleteOK;
    return;
  }
  c.phoneNumber = fax.phoneNumber.substr(0, 40);
  c.faxFile = fax.faxFile;
  c.coverFile = fax.coverFile;
  reportLog(s, lfaxTransmitStart);
  // Every counter from the previous fax is reset, so its page, retry and identifier state does not
  // carry into this one.
  c.attemptCounter = 0;
  c.coverInProgress = false;
  s.modem.coverIsApf = false;
  c.pageTotal = c.coverCount = 0;
  s.pageResends = 0;
  s.modem.hangupCode = 0;
  c.bytesDone = 0;
  c.currentPage = 1;
  c.pageLength = 0;
  c.remoteId.clear();
  // A fax file is opened at once to learn its page count; with no fax file, a cover file alone is
  // enough, and having neither aborts.
  if (!c.faxFile.empty()) {
    const int rc = OpenFaxFile(s, c.faxFile);
    if (rc != 0) {
      abortWith(s, rc);
      return;
    }
    c.pageTotal = ApfPageCount(s);
  } else if (c.coverFile.empty()) {
    abortWith(s, ecNoFilename);
    return;
  }
  // Software flow control stays off for the dialogue and is enabled only around training and page
  // data.
  if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
  s.state = tfInit;
}

void init(TFaxSession& s) {
  TFaxCommon& c = s.common;
  // The station identifier is uppercased in place on every fax.
  for (char& ch : c.stationId) ch = char(std::toupper(std::uint8_t(ch)));
  if (!c.coverFile.empty()) {
    c.coverCount = 1;
    c.coverInProgress = true;
    std::string ext = "." + c.fileExt;
    std::string upper = c.coverFile;
    for (char& ch : upper) ch = char(std::toupper(std::uint8_t(ch)));
    for (char& ch : ext) ch = char(std::toupper(std::uint8_t(ch)));
    // A case-insensitive search anywhere in the name: with fileExt "xyz", both "a.xyz" and
    // "a.XYZ.bak" contain ".XYZ" and match; an empty fileExt never matches.
    s.modem.coverIsApf = !c.fileExt.empty() && upper.find(ext) != std::string::npos;
  }
  int rc = 0;
  // With a fax file, the current page is located; a cover-only fax gets resolution '0', and only a
  // cover of the fax-file kind is opened here.
  if (!c.faxFile.empty()) {
    rc = LocatePage(s, c.currentPage);
  } else {
    s.modem.pageResolution = '0';
    if (s.modem.coverIsApf) {
      rc = OpenCover(s);
      CloseFaxFile(s);
    }
  }
  if (rc != 0) {
    abortWith(s, rc);
    return;
  }
  c.progress = fpInitializing;
  s.modem.forceStatus = true;
  if (c.faxClass == fcClass1) {
    SendCommand(s, "AT+FCLASS=1");
    s.state = tf1Init1;
  } else {
    SendCommand(s, s.modem.class2.selectClass);
    s.state = tf2Init1;
  }
}

void abortFax(TFaxSession& s, bool cancel) {
  TFaxCommon& c = s.common;
  if (s.modem.dataMode) {
    // The modem is taking page data: without carrier detect (a line with no
    // modem signals) no escape would reach it, so end the data first (a zero
    // byte first completes a DLE pair the flush may have cut) and wait for
    // the modem's "OK" once what it holds has gone out; only then does it
    // take the hang-up command.
    if (!s.modem.dataEnded) {
      port(s).FlushOutBuffer();
      port(s).PutString(std::string_view("\x00\x10\x03", 3));
    }
    WaitForLine(s, "OK", s.modem.dataTimeout);
    s.modem.dataMode = s.modem.dataEnded = false;
  }
  CloseCoverText(s);
  CloseFaxFile(s);
  reportLog(s, lfaxTransmitFail);
  HangUpSender(s);
  SwitchBaud(s, false);
  // Without one of these options or a cancel, the failure does not end the run; the machine asks
  // the sink for the next fax.
  if ((c.options & (foExitOnError | foAbortNoConnect)) || cancel) {
    c.progress = fpUserAbort;
    reportStatus(s, false, true);
    s.state = tfDone;
    s.modem.modemInitialised = false;
    FinishSession(s);
  } else {
    s.state = tfGetEntry;
  }
}

void runState(TFaxSession& s, const FaxEvent& e) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const bool ok = e.line && isOk(line(s));
  const bool connect = e.line && isConnect(line(s));
  auto unexpected = [&] { ignoreLine(s, e); };
  switch (s.state) {
    case tfGetEntry: getEntry(s); break;
    case tfInit: init(s); break;
    case tf1Init1: setUpStep(s, e, tfDial, "", tfAbort); break;
    case tfDial:
      // The dial string is "ATDT" or "ATDP", then the dial prefix, then the number.
      SendCommand(s, std::string(m.toneDial ? "ATDT" : "ATDP") + m.dialPrefix + c.phoneNumber);
      armReplyTrigger(s, m.dialWait);
      c.progress = fpDialing;
      m.forceStatus = true;
      s.state = c.faxClass == fcClass1 ? tf1Connect : tf2Connect;
      break;
    case tfRetryWait: s.state = tfDial; break;
    case tf1Connect:
      // CONNECT only restarts the timer. On OK, a final frame means the remote has finished, so
      // the engine turns round to transmit; otherwise it keeps reading frames with AT+FRH=3.
      if (connect) RestartReply(s);
      else if (ok) {
        if (m.finalFrame) {
          waitMs(200);
          SendTurnaround(s, "AT+FTH=3");
          m.finalFrame = false;
          s.state = tf1SendTSI;
        } else {
          SendTurnaround(s, "AT+FRH=3");
        }
      } else if (e.line && !dialResult(s)) {
        if (isNoCarrier(line(s))) abortWith(s, ecFaxNoCarrier);
        else unexpected();
      }
      break;
    case tf1SendTSI:
      if (connect) {
        // TSI goes without the final bit, because DCS follows in the same transmission on the next
        // CONNECT.
        sendFrame(s, fcfTSI, false, identifierField(c.stationId));
        RestartReply(s);
        s.state = tf1TSIRespns;
      } else unexpected();
      break;
    case tf1TSIRespns:
      if (connect) {
        sendDCS(s);
        RestartReply(s);
        s.state = tf1DCSRspns;
      } else unexpected();
      break;
    case tf1DCSRspns:
      if (ok) {
        SendTurnaround(s, "AT+FTM=" + m.params.modulationText);
        s.state = tf1TrainStrt;
      } else unexpected();
      break;
    case tf1TrainStrt:
      if (connect) {
        if (c.options & foSoftwareFlow) port(s).SWFlowEnable(0, 0, swfTransmit);
        sendTCF(s);
        RestartReply(s);
        s.state = tf1TrainFnsh;
      } else unexpected();
      break;
    case tf1TrainFnsh:
      if (ok) {
        if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
        waitMs(200);
        SendTurnaround(s, "AT+FRH=3");
        m.cfrReceived = false;
        s.state = tf1WaitCFR;
      } else unexpected();
      break;
    // After the remote's final frame, a CFR means page data at the short training. Without it, the
    // machine goes back to tf1TSIRespns, which repeats DCS and the training but not TSI.
    case tf1WaitCFR:
      if (ok) {
        if (m.finalFrame) {
          waitMs(200);
          if (m.cfrReceived) {
            SendTurnaround(s, "AT+FTM=" + std::string(shortModulationText(m.params.modulationIndex)));
            m.finalFrame = false;
            s.state = tf1WaitPgCn;
          } else {
            SendTurnaround(s, "AT+FTH=3");
            s.state = tf1TSIRespns;
          }
        } else {
          SendTurnaround(s, "AT+FRH=3");
        }
      } else unexpected();
      break;
    case tf1WaitPgCn:
      if (connect) {
        armReplyTrigger(s, 18);
        m.dataMode = true;
        m.dataEnded = false;
        s.state = tfWaitXon;
      } else unexpected();
      break;
    case tfWaitXon: {
      // The reply trigger firing also starts the data; otherwise queued bytes are read until one
      // is XON (0x11) or the port has no more.
      bool go = e.trigger == c.replyTrigger;
      std::uint8_t b;
      while (!go && port(s).GetChar(b) == 0)
        if (b == 0x11) go = true;
      if (go) {
        armBufferFree(s, 4096);
        armReplyTrigger(s, m.dataTimeout);
        s.state = tfWaitFrHead;
      }
      break;
    }
    case tfWaitFrHead:
      // The free-space trigger armed above signals room for the page header.
      if (e.trigger == c.bufferFreeTrigger) {
        c.progress = fpSendingPage;
        if (c.options & foSoftwareFlow) port(s).SWFlowEnable(0, 0, swfTransmit);
        s.state = tfSndPgeHdr;
      } else if (e.trigger == c.replyTrigger) {
        abortWith(s, ecTimeout);
      } else readAndIgnore(s);
      break;
    case tfSndPgeHdr: {
      const int rc = SendPageHeaderLine(s);
      if (rc != 0) abortWith(s, rc);
      else s.state = c.coverInProgress && !c.coverFile.empty() ? tfOpenCover : tfPrepPage;
      break;
    }
    case tfOpenCover: {
      c.bytesDone = 0;
      const int rc = OpenCover(s);
      if (rc != 0) {
        abortWith(s, rc);
      } else if (m.coverIsApf) {
        s.state = tfPrepPage;
      } else {
        armReplyTrigger(s, m.dataTimeout);
        armBufferFree(s, 4096);
        c.progress = fpSendingPage;
        s.state = tfSendCover;
      }
      break;
    }
    case tfSendCover:
      if (e.trigger == c.bufferFreeTrigger) {
        const int rc = SendCoverLines(s);
        // SendCoverLines returns a negative code on failure, 1 when the cover is done, and
        // otherwise more lines follow.
        if (rc < 0) {
          abortWith(s, rc);
        } else if (rc == 1) {
          endPageData(s);
        } else {
          armReplyTrigger(s, m.dataTimeout);
          armBufferFree(s, 4096);
        }
      } else if (e.trigger == c.replyTrigger) {
        m.forceStatus = true;
        abortWith(s, ecTimeout);
      } else readAndIgnore(s);
      break;
    case tfPrepPage: {
      c.bytesDone = 0;
      c.pageLength = long(m.pageHeader.imageLength);
      m.forceStatus = true;
      armReplyTrigger(s, m.dataTimeout);
      armBufferFree(s, 4096);
      s.state = tfSendPage;
      break;
    }
    case tfSendPage:
      if (e.trigger == c.bufferFreeTrigger || e.trigger == c.bufferEmptyTrigger) {
        const int rc = WritePageData(s);
        if (rc < 0) {
          abortWith(s, rc);
        } else if (rc == 1) {
          endPageData(s);
        } else {
          armReplyTrigger(s, m.dataTimeout);
          // Wait for room: while more than BufferMinimum bytes are queued the
          // free-space trigger would fire at once again and again.
          if (port(s).OutBuffUsed() > std::size_t(s.bufferMinimum)) armBufferEmpty(s, std::size_t(s.bufferMinimum));
          else armBufferFree(s, 4096);
        }
      } else if (e.trigger == c.replyTrigger) {
        m.forceStatus = true;
        abortWith(s, ecTimeout);
      } else readAndIgnore(s);
      break;
    case tfDrainPage:
      // Only when the output buffer is empty has all the page data left, so the next page is
      // prepared only then; RememberSentPage keeps this page for a resend.
      if (e.trigger == c.bufferEmptyTrigger) {
        if (c.options & foSoftwareFlow) port(s).SWFlowDisable();
        m.morePages = morePages(s);
        RememberSentPage(s);
        if (m.morePages) {
          const int rc = NextPage(s);
          if (rc != 0) {
            abortWith(s, rc);
            break;
          }
        }
        m.forceStatus = true;
        c.progress = fpSendingPage;
        // Class 2 ends the page at once in its own way, while Class 1 waits for the modem's OK.
        if (c.faxClass == fcClass1) s.state = tf1PageEnd;
        else endClass2Page(s);
      } else if (e.trigger == c.replyTrigger) {
        m.forceStatus = true;
        abortWith(s, ecTimeout);
      } else readAndIgnore(s);
      break;
    case tf1PageEnd:
      if (ok) {
        // The retry counter restarts for each page's post-page exchange.
        m.dataMode = m.dataEnded = false;
        m.retryCounter = 0;
        c.progress = fpSendingEOP;
        s.state = tf1PrepEOP;
      } else unexpected();
      break;
    case tf1PrepEOP:
      // The post-page message is tried five times at most: the counter reaching 6 aborts, whether
      // the retries come from an ERROR or from a timeout in tf1WaitMCF.
      if (++m.retryCounter > 5) {
        m.forceStatus = true;
        abortWith(s, ecTimeout);
      } else {
        waitMs(500);
        SendTurnaround(s, "AT+FTH=3");
        s.state = tf1SendEOP;
      }
      break;
    case tf1SendEOP:
      if (connect) {
        // No more pages sends EOP; more pages with skipRenegotiation sends MPS; otherwise EOM,
        // after which the remote answers with a new negotiation.
        const std::uint8_t frame = !m.morePages ? fcfEOP : (s.skipRenegotiation ? fcfMPS : fcfEOM);
        sendFrame(s, frame, true);
        RestartReply(s);
        s.state = tf1WaitMPS;
      } else unexpected();
      break;
    case tf1WaitMPS:
      if (ok) {
        waitMs(200);
        SendTurnaround(s, "AT+FRH=3");
        armReplyTrigger(s, 54);
        s.postPageFrame = false;
        s.state = tf1WaitMCF;
      } else unexpected();
      break;
    // CONNECT only marks that an answer frame is arriving; ERROR sends the post-page message again
    // through tf1PrepEOP.
    case tf1WaitMCF:
      if (connect) {
        s.postPageFrame = true;
        RestartReply(s);
      } else if (e.line && isError(line(s))) {
        s.state = tf1PrepEOP;
      } else if (ok) {
        const std::uint8_t code = std::uint8_t(m.lastFrameCode & ~kXBit);
        const bool final = m.finalFrame;
        if (code == fcfRTN) {
          abortWith(s, ecFaxSessionError);
          break;
        }
        if (code == fcfMCF || code == fcfRTP) {
          c.progress = fpPageOK;
          m.forceStatus = true;
          if (m.morePages && code == fcfMCF && s.skipRenegotiation) {
            // Later pages go with the short training, as the first one.
            SendTurnaround(s, "AT+FTM=" + std::string(shortModulationText(m.params.modulationIndex)));
            s.state = tf1WaitPgCn;
          } else if (m.morePages && code == fcfMCF) {
            if (final) {
              SendTurnaround(s, "AT+FTH=3");
              s.state = tf1TSIRespns;
            } else {
              s.state = tf1Connect;
            }
          } else {
            SendTurnaround(s, "AT+FTH=3");
            s.state = m.morePages ? tf1TSIRespns : tf1SendDCN;
          }
          m.finalFrame = false;
        }
        // A non-final answer is always followed by reading the next frame.
        if (!final) SendTurnaround(s, "AT+FRH=3");
      } else unexpected();
      break;
    case tf1SendDCN:
      if (connect) {
        sendFrame(s, fcfDCN, true);
        RestartReply(s);
        s.state = tf1Hangup;
      } else unexpected();
      break;
    case tf1Hangup:
      if (ok) {
        // After DCN has gone out, the line is hung up.
        SendCommand(s, "ATH");
        armReplyTrigger(s, 26);
        s.state = tf1WaitHngp;
      } else unexpected();
      break;
    case tf1WaitHngp:
      if (ok) s.state = tfClose;
      else unexpected();
      break;
    case tfClose: closeFax(s); break;
    case tfCompleteOK:
      reportStatus(s, false, true);
      s.state = tfDone;
      s.modem.modemInitialised = false;
      FinishSession(s);
      break;
    case tfAbort: abortFax(s, e.cancel()); break;
    // Every state not handled above belongs to Class 2 or 2.0.
    default: runClass2SendState(s, e); break;
  }
}

// Lists the states that take lines and frames from the modem. States that act on their own and the
// page-data states do not take them.
bool collecting(int st) {
  switch (st) {
    case tfGetEntry: case tfInit: case tfDial: case tfRetryWait: case tf1PrepEOP: case tf2SendEOP:
    case tf2SndNwPrm: case tf2NextPage: case tfClose: case tfCompleteOK: case tfAbort: case tfDone:
      return false;
    default:
      // The range covers every state numbered from tfWaitXon to tfDrainPage, so a state inserted
      // into that range changes this result.
      return !(st >= tfWaitXon && st <= tfDrainPage);
  }
}

// Returns false whenever it has already set a new state.
bool onFrame(TFaxSession& s) {
  const FrameOutcome f = ParseReceivedFrame(s);
  if (f.result != 0) {
    abortWith(s, f.result);
    return false;
  }
  // After a page an RTN is the post-page answer (tf1WaitMCF fails the fax).
  const bool pageAnswer = s.state == tf1WaitMCF && (s.modem.lastFrameCode & ~kXBit) == fcfRTN;
  // A retrain request falls back to a lower rate and sends DCS again, or aborts the fax when no
  // lower rate is left.
  if (f.retrain && !pageAnswer) {
    if (s.modem.params.fallBack()) {
      SendTurnaround(s, "AT+FTH=3");
      s.state = tf1TSIRespns;
    } else {
      abortWith(s, ecFaxTrainError);
    }
    return false;
  }
  return true;
}

bool onLine(TFaxSession& s) {
  const std::string& r = line(s);
  // Any line after the end of the page data: the modem has left data mode.
  if (s.modem.dataEnded) s.modem.dataMode = s.modem.dataEnded = false;
  // ERROR is tolerated only in the post-page states, where tf1WaitMCF answers it by sending the
  // message again.
  if (isError(r) && s.state != tf1SendEOP && s.state != tf1WaitEOP && s.state != tf1WaitMCF) {
    abortWith(s, ecFaxBadModemResult);
    return false;
  }
  const std::string& prefix = s.modem.class2.hangupPrefix;
  // In the Class 2 page-result states, the hang-up report is recorded by those states instead of
  // aborting here.
  if (s.common.faxClass != fcClass1 && !prefix.empty() && hasText(r, prefix) && s.state != tf2WaitFET &&
      s.state != tf20ChckPg) {
    s.modem.hangupCode = hangupCode(r);
    abortWith(s, ecFaxBadModemResult);
    return false;
  }
  return true;
}

// No answer to the dial is reported as ecFaxNoAnswer. A missing post-page answer retries through
// tf1PrepEOP. A missing OK after ATH still hangs up and closes the fax as sent.
void onReplyTimeout(TFaxSession& s) {
  switch (s.state) {
    case tf1Connect:
    case tf2Connect: abortWith(s, ecFaxNoAnswer); break;
    case tf1WaitMCF:
      port(s).PutChar(' ');
      s.state = tf1PrepEOP;
      break;
    case tf1WaitHngp:
      HangUpSender(s);
      s.state = tfClose;
      break;
    default: abortWith(s, ecTimeout); break;
  }
}

// RunAgain states act without input and run again straight away; Return states wait for a trigger
// event; all others end the pass by the IfInput rule.
PassEnd passEnd(int st) {
  switch (st) {
    case tfGetEntry: case tfInit: case tfDial: case tfSndPgeHdr: case tfOpenCover: case tfPrepPage:
    case tf1PrepEOP: case tf2SendEOP: case tf2NextPage: case tf2SndNwPrm: case tfClose: case tfCompleteOK:
    case tfAbort:
      return PassEnd::RunAgain;
    case tfRetryWait: case tfWaitXon: case tfWaitFrHead: case tfSendCover: case tfSendPage: case tfDrainPage:
    case tfDone:
      return PassEnd::Return;
    default:
      return PassEnd::IfInput;
  }
}

const MachineRules kSendRules{tfAbort, tfDone, false, &collecting, &onFrame, &onLine, &onReplyTimeout,
                              &runState, &passEnd, &sendStateName, 30};
}  // namespace

const char* sendStateName(int state) {
  static const char* const names[] = {
      "tfNone", "tfGetEntry", "tfInit", "tf1Init1", "tf2Init1", "tf2Init1A", "tf2Init1B", "tf2Init2", "tf2Init3",
      "tfDial", "tfRetryWait", "tf1Connect", "tf1SendTSI", "tf1TSIRespns", "tf1DCSRspns", "tf1TrainStrt",
      "tf1TrainFnsh", "tf1WaitCFR", "tf1WaitPgCn", "tf2Connect", "tf2GetParams", "tfWaitXon", "tfWaitFrHead",
      "tfSndPgeHdr", "tfOpenCover", "tfSendCover", "tfPrepPage", "tfSendPage", "tfDrainPage", "tf1PageEnd",
      "tf1PrepEOP", "tf1SendEOP", "tf1WaitMPS", "tf1WaitEOP", "tf1WaitMCF", "tf1SendDCN", "tf1Hangup",
      "tf1WaitHngp", "tf2SendEOP", "tf2WaitFPTS", "tf2WaitFET", "tf2WaitPgOK", "tf2SndNwPrm", "tf2NextPage",
      "tf20ChckPg", "tfClose", "tfCompleteOK", "tfAbort", "tfDone"};
  // The name table is indexed by state number; any number outside 0 to tfDone gives an empty name.
  return state >= 0 && state <= tfDone ? names[state] : "";
}

// lParam selects the session, and an unknown one is ignored; only the low 16 bits of wParam are
// passed on.
void SendFaxHandler(unsigned msg, unsigned wParam, std::int32_t lParam) {
  TFaxSession* s = sessionOf(lParam);
  if (!s) return;
  runMachine(*s, kSendRules, msg, int(wParam & 0xFFFF));
}

}  // namespace qvx
