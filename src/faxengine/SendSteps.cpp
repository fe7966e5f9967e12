/*
 * Shared steps of the fax sending state machine: small queries on the session (more pages, a
 * resolution change), the abort and reply-timer helpers, the dial-result check that sends busy
 * lines into a counted retry wait, the end of a page's data and the close of a finished fax. Each
 * step sets s.state to the state that follows rather than running it.
 */
#include "faxengine/SendSteps.h"

#include "faxengine/FaxCodes.h"
#include "faxengine/PageData.h"
#include "serial/Dispatcher.h"

namespace qvx::sending {

namespace {
// Counts the attempt. Once dialAttempts is reached (0 means no limit), it either aborts or closes
// the file, logs a failed transmission and returns to tfGetEntry. Otherwise it waits retryWait in
// tfRetryWait. Example: with dialAttempts 3, the third busy makes attemptCounter 3 and retrying
// ends.
void busyHandling(TFaxSession& s) {
  TFaxCommon& c = s.common;
  ++c.attemptCounter;
  if (c.dialAttempts != 0 && c.attemptCounter >= c.dialAttempts) {
    reportStatus(s, false, false);
    if (c.options & foAbortNoConnect) {
      abortWith(s, ecFaxBusy);
    } else {
      CloseFaxFile(s);
      setError(s, ecFaxBusy);
      reportLog(s, lfaxTransmitFail);
      s.state = tfGetEntry;
      if (c.faxClass == fcClass1) c.progress = fpInitializing;
    }
    return;
  }
  c.progress = fpBusyWait;
  s.modem.forceStatus = true;
  armReplyTrigger(s, c.retryWait);
  s.state = tfRetryWait;
}
}  // namespace

TQvxDispatcher& port(TFaxSession& s) { return *s.common.dispatcher; }

bool morePages(const TFaxSession& s) {
  // A fax with no file name never has more pages. While the cover is in progress, pages still
  // follow even when currentPage equals pageTotal.
  return !s.common.faxFile.empty() && (s.common.coverInProgress || s.common.currentPage < s.common.pageTotal);
}

bool resolutionChanged(const TFaxSession& s) {
  // A blank previous resolution means no page went before, so the first page never counts as a
  // change.
  return s.modem.previousResolution != ' ' && s.modem.previousResolution != s.modem.pageResolution;
}

void abortWith(TFaxSession& s, int code) {
  setError(s, code);
  s.state = tfAbort;
}

void ignoreLine(TFaxSession& s, const FaxEvent& e) {
  if (e.line) RestartReply(s);
}

void readAndIgnore(TFaxSession& s) {
  std::uint8_t b;
  // Keeps reading until GetChar returns nonzero.
  while (port(s).GetChar(b) == 0) {
  }
}

bool dialResult(TFaxSession& s) {
  const std::string& r = line(s);
  // Busy and answer results both go through the retry count. Any other line returns false, and the
  // calling state handles it.
  if (hasText(r, "BUSY") || hasText(r, "ANSWER")) busyHandling(s);
  else if (hasText(r, "VOICE") || hasText(r, "VCON")) abortWith(s, ecFaxVoiceCall);
  else if (hasText(r, "NO DIAL")) abortWith(s, ecFaxNoDialTone);
  else return false;
  return true;
}

void endPageData(TFaxSession& s) {
  TFaxCommon& c = s.common;
  if (c.faxClass == fcClass1) {
    // Only Class 1 sends DLE ETX itself; dataEnded records that it has gone out.
    port(s).PutString(kDataEnd);
    s.modem.dataEnded = true;
  }
  c.progress = fpSendingPage;
  armReplyTrigger(s, s.modem.dataTimeout);
  armBufferEmpty(s, 0);
  s.state = tfDrainPage;
}

void closeFax(TFaxSession& s) {
  CloseCoverText(s);
  CloseFaxFile(s);
  s.pageResends = 0;
  s.common.coverInProgress = false;
  s.common.progress = fpFinished;
  s.modem.forceStatus = true;
  reportLog(s, lfaxTransmitOk);
  SwitchBaud(s, false);
  s.state = tfGetEntry;
}

}  // namespace qvx::sending
