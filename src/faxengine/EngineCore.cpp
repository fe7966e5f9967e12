/*
 * Implements the modem work that fax send and receive sessions share: AT commands with echo and
 * result handling, fax class detection, modem initialisation, baud switching, hang-up, and setting
 * a session up on a serial dispatcher and tearing it down again. All state lives in the
 * TFaxSession passed in. s.modem.response is the line buffer every read fills, and the reply timer
 * in s.modem bounds every wait. StartSession adds the dispatcher triggers, stores the session as
 * the dispatcher's data pointer 2 and runs send or receive preparation before it registers the
 * event handler. FinishSession removes what StartSession added and reports the end to the sink.
 */
#include "faxengine/EngineCore.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "common/Ticks.h"
#include "faxengine/FaxCodes.h"
#include "serial/Dispatcher.h"

namespace qvx {

namespace {
constexpr std::size_t kMaxResponse = 128;
// Returns the session's dispatcher; StartSession sets it, and every helper here dereferences it
// without a check.
TQvxDispatcher& port(TFaxSession& s) { return *s.common.dispatcher; }

// One attempt at reading a line synchronously: CR ends a non-empty line,
// characters below 0x20 are dropped, a full line loses its first character.
bool readLineSync(TFaxSession& s) {
  std::uint8_t c = 0;
  // Reads only until the input is empty (GetChar non-zero), and a partial line stays in response
  // for the next call.
  while (port(s).GetChar(c) == 0) {
    if (c == '\r') {
      if (!s.modem.response.empty()) return true;
    } else if (c >= 0x20) {
      // Past 128 characters the oldest one is dropped, so an overlong line keeps its last 128.
      if (s.modem.response.size() >= kMaxResponse) s.modem.response.erase(0, 1);
      s.modem.response += char(c);
    }
  }
  return false;
}

// Waits for one line; false when the reply timer expires first.
bool waitLineSync(TFaxSession& s) {
  // Between attempts it runs the caller's pumpMessages when one is set and yields the dispatcher;
  // the limit is the replyEnd set earlier by startReplyTimer.
  for (;;) {
    if (readLineSync(s)) return true;
    if (replyExpired(s)) return false;
    if (s.pumpMessages) s.pumpMessages();
    port(s).Yield();
  }
}
}  // namespace

void reportStatus(TFaxSession& s, bool first, bool last) {
  if (s.common.sink) s.common.sink->status(first, last);
}

void reportLog(TFaxSession& s, int logCode) {
  if (s.common.sink) s.common.sink->log(logCode);
}

void setError(TFaxSession& s, int code) {
  s.common.error = code;
  if (s.common.sink) s.common.sink->error(code);
}

void armReplyTrigger(TFaxSession& s, int ticks) {
  // A zero handle means StartSession has not added the trigger, and then nothing is armed.
  if (s.common.replyTrigger > 0) port(s).SetTimerTrigger(s.common.replyTrigger, ticks, true);
}

void disarmReplyTrigger(TFaxSession& s) {
  if (s.common.replyTrigger > 0) port(s).SetTimerTrigger(s.common.replyTrigger, 0, false);
}

void startReplyTimer(TFaxSession& s, int ticks) {
  s.modem.replyStart = tickClock();
  // replyEnd is in ticks, so 36 ticks from now is about 2 s (36 × 55 ms).
  s.modem.replyEnd = s.modem.replyStart + ticks;
}

bool replyExpired(const TFaxSession& s) { return tickClock() >= s.modem.replyEnd; }

// Clears the partial line and both matchers before arming, so the new reply is matched from its
// first byte.
void RestartReply(TFaxSession& s) {
  s.modem.response.clear();
  s.modem.lineMatcher.reset();
  s.modem.frameMatcher.reset();
  armReplyTrigger(s, s.modem.replyTimeout);
  startReplyTimer(s, s.modem.replyTimeout);
}

void armStatusTimer(TFaxSession& s) {
  // statusInterval is in seconds, so 10 s becomes 10 × 1675 / 92 = 182 ticks.
  if (s.common.statusTimer > 0)
    port(s).SetTimerTrigger(s.common.statusTimer, secondsToTicks(s.common.statusInterval), true);
}

void armBufferFree(TFaxSession& s, std::size_t bytes) {
  if (s.common.bufferFreeTrigger > 0) port(s).SetStatusTrigger(s.common.bufferFreeTrigger, bytes, true);
}

void armBufferEmpty(TFaxSession& s, std::size_t bytes) {
  if (s.common.bufferEmptyTrigger > 0) port(s).SetStatusTrigger(s.common.bufferEmptyTrigger, bytes, true);
}

void waitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void waitOutputSent(TFaxSession& s, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Waits until the output buffer drains or ms pass, checking about every 5 ms.
  while (port(s).OutBuffUsed() > 0 && std::chrono::steady_clock::now() < end) {
    port(s).Yield();
    waitMs(5);
  }
}

int SendCommand(TFaxSession& s, std::string_view text, int pauseMs) {
  waitMs(pauseMs);
  std::string line(text);
  line += '\r';
  const int rc = port(s).PutString(line);
  // A failed write returns the port's code without restarting the reply state.
  if (rc != 0) return rc;
  RestartReply(s);
  return 0;
}

bool SendCommandAndWait(TFaxSession& s, std::string_view text) {
  if (SendCommand(s, text) != 0) return false;
  // Event handling is marked busy while this reads synchronously, and the previous state is
  // restored afterwards so nested calls keep the outer setting.
  const bool wasBusy = port(s).SetEventBusy(true);
  bool ok = false;
  for (;;) {
    if (!waitLineSync(s)) break;
    // The modem echoes the command back; the echo and empty lines are skipped.
    if (s.modem.response == text || s.modem.response.empty()) {  // the echo
      s.modem.response.clear();
      continue;
    }
    if (isError(s.modem.response)) break;
    if (isOk(s.modem.response)) {
      ok = true;
      break;
    }
    // An answer line: one more line (normally "OK") follows it.
    const std::string first = s.modem.response;
    s.modem.response.clear();
    ok = waitLineSync(s) && !isError(s.modem.response);
    // The answer line, not the trailing OK, is left in response for the caller; for example,
    // DetectFaxClass reads the class list after AT+FCLASS=? from here.
    s.modem.response = first;
    break;
  }
  // Leftover input is flushed so the next command starts with an empty buffer.
  port(s).FlushInBuffer();
  port(s).SetEventBusy(wasBusy);
  return ok;
}

bool WaitForLine(TFaxSession& s, std::string_view text, int ticks) {
  startReplyTimer(s, ticks);
  for (;;) {
    s.modem.response.clear();
    if (!waitLineSync(s)) return false;
    // Lines without the text are discarded until one has it or the ticks run out; the matching
    // line is cleared as well.
    if (hasText(s.modem.response, text)) {
      s.modem.response.clear();
      return true;
    }
  }
}

Collected CollectResponse(TFaxSession& s) {
  std::uint8_t c = 0;
  auto& m = s.modem;
  // Feeds every byte to the line matcher, and to the frame matcher only when no line ended. Bytes
  // past 128 are still matched but not stored. A frame returns with the raw bytes in response.
  while (port(s).GetChar(c) == 0) {
    if (m.response.size() < kMaxResponse) m.response += char(c);
    if (m.lineMatcher.feed(char(c))) {
      size_t a = 0, b = m.response.size();
      while (a < b && std::uint8_t(m.response[a]) <= 0x20) ++a;
      while (b > a && std::uint8_t(m.response[b - 1]) <= 0x20) --b;
      m.response = m.response.substr(a, b - a);
      // A line end trims control characters and blanks at both ends, and collection continues when
      // nothing is left.
      m.frameMatcher.reset();
      if (!m.response.empty()) return Collected::Line;
    } else if (m.frameMatcher.feed(char(c))) {
      return Collected::Frame;
    }
  }
  return Collected::Nothing;
}

TFaxClass FaxClasses::best() const {
  // The highest class the modem lists wins: 2.0, then 2, then 1.
  if (class2_0) return fcClass2_0;
  if (class2) return fcClass2;
  if (class1) return fcClass1;
  return fcUnknown;
}

FaxClasses DetectFaxClass(TFaxSession& s, bool withInit) {
  FaxClasses found;
  const bool wasBusy = port(s).SetEventBusy(true);
  bool go = true;
  // With init, the default init is tried up to twice, stopping early when the command fails;
  // detection goes on only after an OK.
  if (withInit) {
    go = false;
    for (int attempt = 0; attempt < 2 && !go; ++attempt) {
      if (!SendCommandAndWait(s, s.modem.defaultInit)) break;
      go = isOk(s.modem.response);
    }
  }
  if (go && SendCommandAndWait(s, "AT+FCLASS=?")) {
    const std::string list = stripResponse(s.modem.response);
    found.class1 = hasText(list, "1");
    found.class2_0 = hasText(list, "2.0");
    // When 2.0 is listed, Class 2 is looked for as "2," rather than "2", so the "2" inside "2.0"
    // alone does not count.
    found.class2 = found.class2_0 ? hasText(list, "2,") : hasText(list, "2");
  }
  port(s).SetEventBusy(wasBusy);
  return found;
}

bool InitializeModem(TFaxSession& s) {
  // Runs once per session: the user's modem init when set, then the default init; a failure leaves
  // the flag clear so a later call tries again.
  if (s.modem.modemInitialised) return true;
  if (!s.modem.modemInit.empty() && !SendCommandAndWait(s, s.modem.modemInit)) return false;
  if (!SendCommandAndWait(s, s.modem.defaultInit)) return false;
  s.modem.modemInitialised = true;
  return true;
}

void SwitchBaud(TFaxSession& s, bool toNormal) {
  // The port always drops to 19200 first; without an init baud nothing more changes.
  port(s).ChangeBaud(19200);
  if (s.modem.initBaud == 0) return;
  // Each switch first waits 9 ticks (495 ms), and baudSwitched stops a repeated call in the same
  // direction from changing speed again.
  if (toNormal && s.modem.baudSwitched) {
    waitMs(9 * int(kTickMs));
    port(s).ChangeBaud(s.modem.normalBaud);
    s.modem.baudSwitched = false;
  } else if (!toNormal && !s.modem.baudSwitched) {
    waitMs(9 * int(kTickMs));
    port(s).ChangeBaud(s.modem.initBaud);
    s.modem.baudSwitched = true;
  }
}

void DropDTR(TFaxSession& s) {
  // Flushes both buffers, holds DTR and RTS low for 500 ms, then raises them and waits another 500
  // ms.
  port(s).FlushInBuffer();
  port(s).FlushOutBuffer();
  port(s).SetDTR(false);
  port(s).SetRTS(false);
  waitMs(500);
  port(s).SetDTR(true);
  port(s).SetRTS(true);
  waitMs(500);
}

void HangUpSender(TFaxSession& s) {
  // With carrier up, the +++ escape with a second of silence on each side comes before ATH0, and
  // DTR is dropped only if carrier is still present afterwards.
  if (port(s).CarrierDetect()) {
    waitMs(1000);
    port(s).PutString("+++");
    waitMs(1000);
    SendCommand(s, "ATH0");
    waitMs(1000);
    port(s).FlushInBuffer();
    s.modem.retryCounter = 0;
    if (port(s).CarrierDetect()) DropDTR(s);
  } else {
    SendCommand(s, "ATH0");
    waitMs(1000);
    port(s).FlushInBuffer();
  }
}

void HangUpReceiver(TFaxSession& s) {
  // Unlike the sender, the receiver drops DTR first and always sends the escape and ATH0, whatever
  // the carrier state.
  DropDTR(s);
  waitMs(1000);
  port(s).PutString("+++");
  waitMs(1000);
  SendCommand(s, "ATH0");
  s.modem.retryCounter = 0;
  waitMs(1000);
  port(s).FlushInBuffer();
}

void Class1SpeedQuery(TFaxSession& s, bool sending) {
  if (!SendCommandAndWait(s, "AT+FCLASS=1")) return;
  T30Params& p = s.modem.params;
  // Speeds 1 and 2 and index 1 are the starting values that readSpeedQuery works from; it is
  // called with every line read, including a partial one left by a time-out.
  p.localSpeeds.fill(false);
  p.localSpeeds[1] = p.localSpeeds[2] = true;
  p.modulationIndex = 1;
  SendCommand(s, sending ? "AT+FTM=?" : "AT+FRM=?");
  startReplyTimer(s, s.modem.replyTimeout);
  const bool wasBusy = port(s).SetEventBusy(true);
  for (;;) {
    s.modem.response.clear();
    const bool got = waitLineSync(s);
    p.readSpeedQuery(s.modem.response);
    if (!got) break;
    // After each line the wait for the next one is cut to 36 ticks (about 2 s), and OK or ERROR
    // ends the list.
    startReplyTimer(s, 36);
    if (isOk(s.modem.response) || isError(s.modem.response)) break;
  }
  port(s).FlushInBuffer();
  port(s).SetEventBusy(wasBusy);
}

void SendPreparation(TFaxSession& s) {
  TFaxCommon& c = s.common;
  s.modem.pageResolution = ' ';
  s.modem.pageHeader = TApfPageHeader{};
  s.state = 1;  // tfGetEntry
  c.progress = fpInitializing;
  c.error = 0;
  reportStatus(s, true, false);
  c.bytesDone = 0;
  c.currentPage = 1;
  c.pageLength = 0;
  c.remoteId.clear();
  c.coverCount = 0;
  c.faxFile.clear();
  c.coverFile.clear();
  c.phoneNumber.clear();
  c.attemptCounter = 0;
  port(s).ChangeBaud(19200);
  port(s).SetDTR(true);
  port(s).SetRTS(true);
  // An unknown class is treated as Detect; when detection finds no class, preparation ends with
  // ecFaxBadModemResult before active is set.
  if (c.faxClass == fcUnknown) c.faxClass = fcDetect;
  if (c.faxClass == fcDetect) {
    c.faxClass = DetectFaxClass(s, true).best();
    if (c.faxClass == fcUnknown) {
      setError(s, ecFaxBadModemResult);
      return;
    }
  }
  if (!InitializeModem(s)) {
    setError(s, ecFaxBadModemResult);
    return;
  }
  // Class 2 and 2.0 sessions get the command set for their class, while Class 1 queries speeds
  // instead.
  if (c.faxClass == fcClass2 || c.faxClass == fcClass2_0) s.modem.class2 = BuildClass2Commands(c.faxClass);
  SwitchBaud(s, true);
  if (c.faxClass == fcClass1) Class1SpeedQuery(s, true);
  // active is set only when every step above succeeded; otherwise callers see the failure through
  // c.error.
  c.active = true;
}

void ReceivePreparation(TFaxSession& s) {
  TFaxCommon& c = s.common;
  s.state = 1;  // rfInit
  c.error = 0;
  c.progress = 0;
  if (c.faxClass == fcUnknown || c.faxClass == fcDetect) {
    c.faxClass = DetectFaxClass(s, true).best();
    if (c.faxClass == fcUnknown) {
      setError(s, ecFaxBadModemResult);
      return;
    }
  }
  if (c.faxClass == fcClass2 || c.faxClass == fcClass2_0) s.modem.class2 = BuildClass2Commands(c.faxClass);
  const bool wasBusy = port(s).SetEventBusy(true);
  bool ok = InitializeModem(s);
  if (ok && c.faxClass == fcClass1) {
    ok = SendCommandAndWait(s, "AT+FCLASS=1");
    if (ok) SwitchBaud(s, true);
  } else if (ok) {
    const Class2Commands& t = s.modem.class2;
    ok = SendCommandAndWait(s, t.selectClass);
    if (ok) SwitchBaud(s, true);
    // Each command runs only when the one before it succeeded, and the station id is sent in
    // quotes after the class's local id command.
    ok = ok && SendCommandAndWait(s, "AT+FCR=1") &&
         SendCommandAndWait(s, t.localId + "=\"" + c.stationId + "\"") &&
         SendCommandAndWait(s, std::string("AT+FAA=") + s.modem.faxAndData);
  }
  if (!ok) {
    setError(s, ecFaxBadModemResult);
  } else {
    if (c.faxClass == fcClass1) {
      Class1SpeedQuery(s, false);
      T30Params& p = s.modem.params;
      // Steps the modulation index down while its rate exceeds desiredBps (taken as at least
      // 2400), stopping at index 1.
      while (p.modulationIndex > 1 && modulationRate(p.modulationIndex) > std::max(p.desiredBps, 2400))
        --p.modulationIndex;
    }
    c.active = true;
  }
  port(s).FlushInBuffer();
  port(s).SetEventBusy(wasBusy);
}

TFaxSession* sessionOf(std::int32_t lParam) {
  // The dispatcher handle is carried in the high 16 bits of lParam, as StartSession passes it in
  // its first handler call.
  TQvxDispatcher* d = TQvxDispatcher::FromHandle(int((std::uint32_t(lParam) >> 16) & 0xFFFF));
  return d ? static_cast<TFaxSession*>(d->GetDataPointer(2)) : nullptr;
}

int StartSession(TFaxSession& s, TQvxDispatcher& dispatcher, FaxHandler handler, bool sending) {
  TFaxCommon& c = s.common;
  c.dispatcher = &dispatcher;
  c.handlerRegistered = false;
  c.handler = handler;
  c.sending = sending;
  // All handles are zeroed first, so an early failure removes only the triggers that were actually
  // added.
  c.statusTimer = c.replyTrigger = c.bufferFreeTrigger = c.bufferEmptyTrigger = c.modemTrigger = 0;
  c.dataTrigger = dispatcher.AddDataTriggerLen(1);
  c.replyTrigger = dispatcher.AddTimerTrigger();
  c.statusTimer = dispatcher.AddTimerTrigger();
  c.bufferFreeTrigger = dispatcher.AddStatusTrigger(stOutBuffFree);
  c.bufferEmptyTrigger = dispatcher.AddStatusTrigger(stOutBuffUsed);
  c.modemTrigger = dispatcher.AddStatusTrigger(stModem);
  for (int h : {c.dataTrigger, c.replyTrigger, c.statusTimer, c.bufferFreeTrigger, c.bufferEmptyTrigger,
                c.modemTrigger}) {
    // A negative handle means a trigger could not be added, and the session is torn down with
    // error -5001.
    if (h < 0) {
      setError(s, -5001);
      FinishSession(s);
      return c.error;
    }
  }
  // sessionOf reads this pointer back through the handle in lParam.
  dispatcher.SetDataPointer(&s, 2);
  // The station id is upper-cased in place before either preparation uses it.
  for (char& ch : c.stationId) ch = char(std::toupper(std::uint8_t(ch)));
  if (sending) SendPreparation(s);
  else ReceivePreparation(s);
  if (c.error == 0) {
    dispatcher.RegisterEventTriggerHandler(handler);
    c.handlerRegistered = true;
    // The first handler call has wParam zero and the dispatcher handle shifted into the high half,
    // so handle 3 gives 0x30000.
    handler(0, 0, std::int32_t(std::uint32_t(dispatcher.Handle()) << 16));
    armStatusTimer(s);
  } else {
    // On failure the sink gets a final status before FinishSession runs.
    reportStatus(s, false, true);
    FinishSession(s);
  }
  return c.error;
}

void FinishSession(TFaxSession& s) {
  TFaxCommon& c = s.common;
  if (c.dispatcher) {
    for (int* h : {&c.dataTrigger, &c.replyTrigger, &c.statusTimer, &c.bufferFreeTrigger, &c.bufferEmptyTrigger,
                   &c.modemTrigger}) {
      // Only positive handles are removed, and every slot ends at zero, so a second FinishSession
      // only reports the finish again.
      if (*h > 0) c.dispatcher->RemoveTrigger(*h);
      *h = 0;
    }
    if (c.handlerRegistered) c.dispatcher->DeregisterEventTriggerHandler(c.handler);
  }
  c.handlerRegistered = false;
  c.active = false;
  // The sink receives the final error code, which is 0 on success.
  if (c.sink) c.sink->finish(c.error);
}

}  // namespace qvx
