/*
 * Helpers that the receiving machine's states call for the steps all fax classes share: aborting
 * with an error code, opening and closing the status reports of a call, asking the sink to accept
 * a fax, starting a page and ending a call. They share the session's fields. nextDocument == 3
 * means a new document is due, and askAccept or startPage set it to 2 once its file exists.
 * statusStarted pairs startStatus with endStatus so each call gets one opening report. The ends of
 * a call choose between rfDone, which finishes the session, and rfInit, which waits for the next
 * call.
 */
#include "faxengine/ReceiveSteps.h"

#include "faxengine/FaxCodes.h"
#include "faxengine/PageData.h"
#include "serial/Dispatcher.h"

namespace qvx::receiving {

TQvxDispatcher& port(TFaxSession& s) { return *s.common.dispatcher; }

void abortWith(TFaxSession& s, int code) {
  // The error is recorded before the move to rfAbort, so the abort step already has the code to
  // report.
  setError(s, code);
  s.state = rfAbort;
}

void ignoreLine(TFaxSession& s, const FaxEvent& e) {
  // Only a line restarts the reply timer; trigger events leave it running, so the timeout can
  // still fire.
  if (e.line) RestartReply(s);
}

void startStatus(TFaxSession& s) {
  // Repeated calls produce a single opening report until endStatus clears the flag.
  if (!s.statusStarted) {
    s.statusStarted = true;
    reportStatus(s, true, false);
  }
}

void endStatus(TFaxSession& s, bool cancel) {
  // With constantStatus set, the closing report is held back, but a cancel always forces it, even
  // if no opening report was sent.
  if ((s.statusStarted && !s.constantStatus) || cancel) {
    reportStatus(s, false, true);
    s.statusStarted = false;
  }
}

void askAccept(TFaxSession& s) {
  TFaxCommon& c = s.common;
  // With no sink, every fax is accepted.
  const bool accepted = c.sink ? c.sink->accept() : true;
  if (!accepted) {
    if (c.faxClass != fcClass1) {
      // The modem ends the session; the hang-up below flushes the output,
      // so the command must have left first.
      port(s).PutString("AT+FKS\r");
      waitOutputSent(s, 1000);
    }
    setError(s, ecFileRejected);
    HangUpReceiver(s);
    s.modem.forceStatus = true;
    reportLog(s, lfaxReceiveSkip);
    s.state = rfAbort;
    return;
  }
  // Creating the file here and setting nextDocument to 2 stops startPage from creating a second
  // one, and currentPage 0 makes that page's increment number the first page 1.
  if (s.nextDocument == 3) {
    const int rc = CreateReceivedFile(s);
    if (rc != 0) {
      abortWith(s, rc);
      return;
    }
    reportLog(s, lfaxReceiveStart);
    s.nextDocument = 2;
    c.currentPage = 0;
  }
}

void startPage(TFaxSession& s) {
  TFaxCommon& c = s.common;
  // The page number rises before any failure below, so an aborted page is still counted.
  ++c.currentPage;
  int rc = 0;
  // A new file is also made when none is open, so a page is never written without a file; the old
  // file is logged as received only if it holds pages.
  if (s.nextDocument == 3 || !s.modem.received.isOpen()) {
    // The caller began a new document: the one before it is complete.
    if (s.modem.received.isOpen() && s.modem.received.pageCount() > 0) reportLog(s, lfaxReceiveOk);
    CloseReceivedFile(s);
    rc = CreateReceivedFile(s);
    if (rc == 0) reportLog(s, lfaxReceiveStart);
  }
  if (rc == 0) rc = WritePageHeader(s);
  if (rc != 0) {
    abortWith(s, rc);
    return;
  }
  s.nextDocument = 2;
  s.lastByte = 255;
  armReplyTrigger(s, s.modem.replyTimeout);
  c.bytesDone = 0;
  if (c.faxClass != fcClass1) port(s).PutChar(0x12);  // DC2: the modem may deliver the page
  c.progress = fpGettingPage;
  s.modem.forceStatus = true;
  s.state = rfGtPgDta;
}

void closeReceivedFax(TFaxSession& s) {
  CloseReceivedFile(s);
  reportLog(s, lfaxReceiveOk);
  // Clearing the name makes abortCall skip its failed-receive log if the call fails after this
  // point.
  s.common.faxFile.clear();
  s.common.progress = fpGettingHangup;
  s.modem.forceStatus = true;
}

void complete(TFaxSession& s, bool cancel) {
  SwitchBaud(s, false);
  // The closing report here ignores statusStarted, unlike endStatus, and the state returns to
  // rfInit to wait for the next call.
  if (s.oneFax || cancel) {
    endStatus(s, cancel);
    s.state = rfDone;
    s.modem.modemInitialised = false;
    FinishSession(s);
  } else {
    if (!s.constantStatus) {
      reportStatus(s, false, true);
      s.statusStarted = false;
    }
    s.state = rfInit;
  }
}

void abortCall(TFaxSession& s, bool cancel) {
  TFaxCommon& c = s.common;
  // A partly received fax is logged as failed only when it has a name and an open file; a page
  // still being written is finished first.
  if (!c.faxFile.empty() && s.modem.received.isOpen()) {
    if (s.pageInProgress) FinishPage(s);
    CloseReceivedFile(s);
    reportLog(s, lfaxReceiveFail);
  }
  CloseReceivedFile(s);
  HangUpReceiver(s);
  endStatus(s, cancel);
  // Without foExitOnError, a failed call does not end the session; the machine waits for the next
  // call in rfInit.
  if ((c.options & foExitOnError) || cancel) {
    s.state = rfDone;
    s.modem.modemInitialised = false;
    FinishSession(s);
  } else {
    s.state = rfInit;
  }
}

}  // namespace qvx::receiving
