// The Class 2 and Class 2.0 states of the receiving machine. The modem runs
// T.30 itself: the engine sets it up, answers, reads its reports, asks for
// each page with "AT+FDR" and keeps or drops the page by its page status.
#include "faxengine/FaxCodes.h"
#include "faxengine/PageData.h"
#include "faxengine/ReceiveSteps.h"
#include "serial/Dispatcher.h"

namespace qvx::receiving {

namespace {
void setUp(TFaxSession& s, const FaxEvent& e, int next, const std::string& command) {
  setUpStep(s, e, next, command, rfAbort);
}

bool isReport(const TFaxSession& s, const std::string& name) { return hasText(line(s), name); }

// "AT+FDCC=1,3,0,2,0,0,0,0": fine pages, the desired rate, error correction.
std::string capabilities(const TFaxSession& s) {
  std::string cmd = s.modem.class2.capabilities + "=1,";
  cmd += class2RateChar(s.modem.params.desiredBps);
  cmd += ",0,2,0,";
  cmd += s.modem.ecmWanted;
  cmd += ",0,0";
  return cmd;
}

// A session parameters report: the resolution and width of the pages to come.
bool sessionReport(TFaxSession& s) {
  if (!isReport(s, s.modem.class2.sessionReport)) return false;
  armReplyTrigger(s, s.modem.replyTimeout);
  readClass2Params(s.modem.params, stripResponse(line(s)));
  s.common.progress = fpSessionParams;
  s.modem.forceStatus = true;
  return true;
}

// The calling station's identifier: the component decides on the fax.
void transmittingStation(TFaxSession& s) {
  TFaxCommon& c = s.common;
  armReplyTrigger(s, s.modem.replyTimeout);
  c.remoteId = cleanIdentifier(stripResponse(line(s))).substr(0, 20);
  askAccept(s);
  if (s.state == rfAbort) return;
  c.progress = fpGotRemoteID;
  s.modem.forceStatus = true;
}

// The page status of the page just received: good pages are kept, others
// are cut off the file again (the caller sends them anew).
void pageResult(TFaxSession& s) {
  TFaxCommon& c = s.common;
  c.progress = fpGettingEOP;
  s.modem.forceStatus = true;
  const std::string value = stripResponse(line(s));
  const char status = value.empty() ? ' ' : value[0];
  s.modem.pageGood = status == '1' || status == '3' || status == '5';
  const int rc = s.modem.pageGood ? FinishPage(s) : DiscardPage(s);
  if (rc != 0) {
    abortWith(s, rc);
    return;
  }
  if (!s.modem.pageGood) --c.currentPage;  // the page number stays the file's page count
}

// The post-page message: "0" another page, "1" another document, "2" the
// end. Other codes are taken as another page, so that every page still
// begins with its own page header.
void postPageMessage(TFaxSession& s) {
  s.common.progress = fpGettingEOD;
  s.modem.forceStatus = true;
  const std::string value = stripResponse(line(s));
  const char code = value.empty() ? ' ' : value[0];
  s.nextDocument = code == '1' ? 3 : code == '2' ? 4 : 2;
}
}  // namespace

void runClass2ReceiveState(TFaxSession& s, const FaxEvent& e) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const Class2Commands& t = m.class2;
  const bool ok = e.line && isOk(line(s));
  switch (s.state) {
    case rf2Init1:
      if (ok) SwitchBaud(s, true);
      setUp(s, e, c.faxClass == fcClass2_0 ? rf2Init1A : rf2Init3, capabilities(s));
      break;
    case rf2Init1A: setUp(s, e, rf2Init1B, "AT+FLO=2"); break;
    case rf2Init1B: setUp(s, e, rf2Init3, "AT+FNR=1,1,1,0"); break;
    case rf2Init3:
      setUp(s, e, rfWaiting, "");
      if (s.state == rfWaiting) {
        disarmReplyTrigger(s);
        c.progress = fpWaiting;
      }
      break;
    case rf2ValCnnct:
      if (e.line && isReport(s, t.connectReport)) {
        armReplyTrigger(s, m.replyTimeout);
        c.progress = fpIncomingFax;
        s.state = rf2GtSndID;
      } else {
        ignoreLine(s, e);
      }
      break;
    case rf2GtSndID:
      if (!e.line || sessionReport(s)) break;
      if (isReport(s, t.tsiReport)) {
        transmittingStation(s);
      } else if (ok) {
        SendCommand(s, "AT+FDR");
        m.forceStatus = true;
        s.state = rf2GtCnnct;
      } else {
        ignoreLine(s, e);
      }
      break;
    case rf2GtCnnct:
      if (!e.line || sessionReport(s)) break;
      if (isConnect(line(s))) {
        if (c.options & foSoftwareFlow) port(s).SWFlowEnable(6144, 2048, swfReceive);
        s.state = rfStartPage;
      } else {
        ignoreLine(s, e);
      }
      break;
    case rf2GtPgRslt:
      if (!e.line) break;
      if (isReport(s, t.pageStatus)) {
        pageResult(s);
      } else if (isReport(s, "+FET")) {
        postPageMessage(s);
      } else if (ok) {
        SendCommand(s, "AT+FDR");
        if (s.nextDocument == 4) {
          closeReceivedFax(s);
          s.state = rf2GetFHNG;
        } else {
          s.state = rf2GtCnnct;
        }
      } else {
        ignoreLine(s, e);
      }
      break;
    case rf2GetFHNG:
      if (e.line && hasText(line(s), t.hangupPrefix)) {
        m.hangupCode = hangupCode(line(s));
        c.progress = fpGotHangup;
        m.forceStatus = true;
      } else if (e.line && isReport(s, "+FET")) {
        c.progress = fpGettingHangup;
        m.forceStatus = true;
      } else if (ok) {
        s.state = rfComplete;
      } else {
        ignoreLine(s, e);
      }
      break;
    default: ignoreLine(s, e); break;
  }
}

}  // namespace qvx::receiving
