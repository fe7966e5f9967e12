// The Class 2 and Class 2.0 states of the sending machine. The modem runs
// T.30 itself: the engine sets it up, dials, reads its reports, sends each
// page after "AT+FDT" and ends it the class's way (Class 2: DLE ETX and
// "AT+FET="; Class 2.0: DLE and the post-page character).
#include "common/Ticks.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/PageData.h"
#include "faxengine/SendSteps.h"
#include "serial/Dispatcher.h"

namespace qvx::sending {

namespace {
void setUp(TFaxSession& s, const FaxEvent& e, int next, const std::string& command) {
  setUpStep(s, e, next, command, tfAbort);
}

constexpr int kFdtWait = 546;  // ticks (30 s) for the answer to "AT+FDT"

bool class20(const TFaxSession& s) { return s.common.faxClass == fcClass2_0; }
bool isReport(const TFaxSession& s, const std::string& name) { return hasText(line(s), name); }

void sendFdt(TFaxSession& s) {
  SendCommand(s, "AT+FDT");
  armReplyTrigger(s, kFdtWait);
  startReplyTimer(s, kFdtWait);
}

// "AT+FDIS=1,3,0,2,0,0,0,0": the page's resolution and width, the desired rate.
std::string sessionParameters(const TFaxSession& s) {
  std::string cmd = s.modem.class2.sessionParams + "=";
  cmd += s.modem.pageResolution;
  cmd += ',';
  cmd += class2RateChar(s.modem.params.desiredBps);
  cmd += pageWide(s) ? ",1" : ",0";
  cmd += ",2,0,";
  cmd += s.modem.ecmWanted;
  cmd += ",0,0";
  return cmd;
}

// The reports of the negotiation: the remote's capabilities, its identifier,
// the session parameters. Modems send them after dialling, after "AT+FDT",
// and some also after a new-document post-page message. True when the line
// was one of them (the state may have become tfAbort).
bool negotiationReport(TFaxSession& s) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const Class2Commands& t = m.class2;
  if (isReport(s, t.remoteCaps)) {
    readClass2Params(m.params, stripResponse(line(s)));
    if (!remoteTakesPage(s)) {
      abortWith(s, ecFaxIncompatible);
      return true;
    }
    c.progress = fpSessionParams;
  } else if (isReport(s, t.csiReport)) {
    c.remoteId = cleanIdentifier(stripResponse(line(s))).substr(0, 20);
    c.progress = fpGotRemoteID;
  } else if (isReport(s, t.sessionReport)) {
    readClass2Params(m.params, stripResponse(line(s)));
    c.progress = fpSessionParams;
  } else {
    return false;
  }
  m.forceStatus = true;
  RestartReply(s);
  return true;
}

// A page status report after a page: 1 and 3 confirm it, 2 asks for it
// again, 4 and 5 end the call, anything else is a page error.
void pageStatus(TFaxSession& s) {
  const std::string value = stripResponse(line(s));
  s.modem.forceStatus = true;
  switch (value.empty() ? ' ' : value[0]) {
    case '1':
    case '3':
      s.common.progress = fpPageOK;
      RestartReply(s);
      break;
    case '2':
      s.common.progress = fpPageError;
      RestartReply(s);
      s.state = tf2WaitPgOK;
      break;
    case '4':
    case '5': abortWith(s, ecCancelRequested); break;
    default: abortWith(s, ecFaxPageError); break;
  }
}

// After a page's post-page answer: new session parameters when the next
// page's resolution differs, else straight on to the next page.
void afterPage(TFaxSession& s) { s.state = resolutionChanged(s) ? tf2SndNwPrm : tf2NextPage; }

// The reports that may come while the page result is awaited; true when the
// line was one of them.
bool pageResultReport(TFaxSession& s) {
  if (isReport(s, s.modem.class2.pageStatus)) {
    pageStatus(s);
  } else if (hasText(line(s), s.modem.class2.hangupPrefix)) {
    s.modem.hangupCode = hangupCode(line(s));
    RestartReply(s);
  } else {
    return negotiationReport(s);
  }
  return true;
}

}  // namespace

void endClass2Page(TFaxSession& s) {
  TFaxModemData& m = s.modem;
  if (class20(s)) {
    const char post = !m.morePages ? '.' : resolutionChanged(s) ? ';' : ',';
    const char end[2] = {0x10, post};
    port(s).PutString(std::string_view(end, 2));
  } else {
    port(s).PutString(kDataEnd);
  }
  m.dataEnded = true;
  s.state = tf2SendEOP;
}

void runClass2SendState(TFaxSession& s, const FaxEvent& e) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const Class2Commands& t = m.class2;
  const bool ok = e.line && isOk(line(s));
  switch (s.state) {
    case tf2Init1:
      setUp(s, e, class20(s) ? tf2Init1A : tf2Init2, t.localId + "=\"" + c.stationId + "\"");
      break;
    case tf2Init1A: setUp(s, e, tf2Init1B, "AT+FLO=2"); break;
    case tf2Init1B: setUp(s, e, tf2Init2, "AT+FNR=1,1,1,0"); break;
    case tf2Init2: setUp(s, e, tf2Init3, sessionParameters(s)); break;
    case tf2Init3: setUp(s, e, tfDial, ""); break;
    case tf2Connect:
      if (e.line && isReport(s, t.connectReport)) {
        armReplyTrigger(s, m.replyTimeout);
        m.response.clear();
        s.state = tf2GetParams;
      } else if (!(e.line && dialResult(s))) {
        ignoreLine(s, e);
      }
      break;
    case tf2GetParams:
      if (!e.line || negotiationReport(s)) break;
      if (ok) {
        sendFdt(s);
      } else if (isConnect(line(s))) {
        m.dataMode = true;
        m.dataEnded = false;
        if (class20(s)) {
          armBufferFree(s, 4096);
          armReplyTrigger(s, m.dataTimeout);
          s.state = tfWaitFrHead;
        } else {
          armReplyTrigger(s, 18);  // the modem's XON starts the data
          s.state = tfWaitXon;
        }
      } else {
        ignoreLine(s, e);
      }
      break;
    case tf2SendEOP:
      m.response.clear();
      armReplyTrigger(s, m.dataTimeout);
      c.progress = fpSendingEOP;
      m.forceStatus = true;
      s.state = class20(s) ? tf20ChckPg : tf2WaitFPTS;
      break;
    case tf2WaitFPTS:
      if (ok) {
        SendCommand(s, !m.morePages ? "AT+FET=2" : resolutionChanged(s) ? "AT+FET=1" : "AT+FET=0");
        armReplyTrigger(s, m.dataTimeout);
        s.state = tf2WaitFET;
      } else if (e.line) {
        abortWith(s, ecFaxSessionError);
      }
      break;
    case tf2WaitFET:
    case tf20ChckPg:
      // Class 2 answers "AT+FET=" with the page status; Class 2.0 reports it
      // on its own after the page's end sequence.
      if (!e.line || pageResultReport(s)) break;
      if (ok) {
        if (s.state == tf20ChckPg) {
          c.progress = fpPageOK;
          m.forceStatus = true;
        }
        afterPage(s);
      } else {
        m.forceStatus = true;
        abortWith(s, ecFaxPageError);
      }
      break;
    case tf2WaitPgOK:
      if (ok) {
        if (++s.pageResends > s.pageResendLimit) {
          port(s).PutString("AT+FKS\r");
          m.forceStatus = true;
          abortWith(s, ecFaxSessionError);
          break;
        }
        const int rc = ReturnToSentPage(s);
        if (rc != 0) {
          abortWith(s, rc);
          break;
        }
        sendFdt(s);
        s.state = tf2GetParams;
      } else if (e.line) {
        m.forceStatus = true;
        abortWith(s, ecFaxSessionError);
      }
      break;
    case tf2SndNwPrm:
      if (m.morePages) {
        SendCommand(s, t.sessionParams + "=" + m.pageResolution);
        s.state = tf2GetParams;
      } else {
        s.state = tfClose;
      }
      break;
    case tf2NextPage:
      if (m.morePages) {
        waitMs(5 * int(kTickMs));
        sendFdt(s);
        s.state = tf2GetParams;
      } else {
        s.state = tfClose;
      }
      break;
    default: ignoreLine(s, e); break;
  }
}

}  // namespace qvx::sending
