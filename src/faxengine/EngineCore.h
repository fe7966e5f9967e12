#pragma once
// The engine core both state machines share: reports to the component,
// timers, the command and response layer, fax class detection, modem
// initialisation, baud switching, hang-up, the Class 1 speed query, the two
// preparations, and session start and finish.
#include <cstdint>
#include <string>
#include <string_view>

#include "faxengine/EngineRecords.h"

namespace qvx {

// --- reports ---------------------------------------------------------------
void reportStatus(TFaxSession& s, bool first, bool last);
void reportLog(TFaxSession& s, int logCode);
void setError(TFaxSession& s, int code);  // stores the code and reports it

// --- timers (ticks of 55 ms) -------------------------------------------------
void armReplyTrigger(TFaxSession& s, int ticks);
void disarmReplyTrigger(TFaxSession& s);
void startReplyTimer(TFaxSession& s, int ticks);
bool replyExpired(const TFaxSession& s);
void RestartReply(TFaxSession& s);  // empty response, matchers reset, trigger and timer armed
void armStatusTimer(TFaxSession& s);
void armBufferFree(TFaxSession& s, std::size_t bytes);
void armBufferEmpty(TFaxSession& s, std::size_t bytes);
void waitMs(int ms);  // a pause on the millisecond clock
// Waits until everything put has left the port, at most ms.
void waitOutputSent(TFaxSession& s, int ms);

// --- commands and responses --------------------------------------------------
// Puts text and CR after pauseMs; 0, or the put's error (reply timer untouched).
int SendCommand(TFaxSession& s, std::string_view text, int pauseMs = 100);
// The Class 1 turnaround form (40 ms pause).
inline int SendTurnaround(TFaxSession& s, std::string_view text) { return SendCommand(s, text, 40); }
// Sends a command and waits synchronously for its answer (event delivery
// suspended); true on "OK" or a second line, false on "ERROR" or time-out.
// The first answer line stays in the response.
bool SendCommandAndWait(TFaxSession& s, std::string_view text);

// Reads lines until one contains text (true) or ticks pass (false).
bool WaitForLine(TFaxSession& s, std::string_view text, int ticks);

enum class Collected { Nothing, Line, Frame };
// Takes waiting bytes into the response until a line or a frame completes.
Collected CollectResponse(TFaxSession& s);

// --- modem -------------------------------------------------------------------
struct FaxClasses {
  bool class1 = false, class2 = false, class2_0 = false;
  bool any() const { return class1 || class2 || class2_0; }
  TFaxClass best() const;
};
// Asks "AT+FCLASS=?" (after the default init string when withInit).
FaxClasses DetectFaxClass(TFaxSession& s, bool withInit);
bool InitializeModem(TFaxSession& s);
void SwitchBaud(TFaxSession& s, bool toNormal);
void DropDTR(TFaxSession& s);
void HangUpSender(TFaxSession& s);
void HangUpReceiver(TFaxSession& s);
void Class1SpeedQuery(TFaxSession& s, bool sending);
void SendPreparation(TFaxSession& s);
void ReceivePreparation(TFaxSession& s);

// --- session -----------------------------------------------------------------
using FaxHandler = void (*)(unsigned msg, unsigned wParam, std::int32_t lParam);
// Starts a session on the dispatcher: triggers, preparation, first pass of
// the machine. Failures are reported and end in finish; returns the error.
int StartSession(TFaxSession& s, TQvxDispatcher& dispatcher, FaxHandler handler, bool sending);
void FinishSession(TFaxSession& s);
// The session record of a dispatcher handle (data pointer slot 2).
TFaxSession* sessionOf(std::int32_t lParam);

}  // namespace qvx
