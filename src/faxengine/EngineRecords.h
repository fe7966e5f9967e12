#pragma once
// The engine records of one fax session component: `TFaxCommon` (what both
// directions share), `TFaxModemData` (the modem dialogue and page data) and
// `TFaxSession` (the state machine's own fields). A component owns one set
// for as long as it lives; every engine function works on a TFaxSession.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "common/FaxClass.h"
#include "faxengine/FaxReports.h"
#include "faxengine/ModemText.h"
#include "faxengine/T30Params.h"
#include "faxengine/TextFonts.h"
#include "faximage/ApfReader.h"
#include "faximage/ApfWriter.h"

namespace qvx {

class TQvxDispatcher;

// Option bits of TFaxCommon::options.
enum FaxOptions : int { foAbortNoConnect = 1, foExitOnError = 2, foSoftwareFlow = 8 };

struct TFaxCommon {
  int statusTimer = 0;       // trigger handles; 0 = none
  int replyTrigger = 0;
  int bufferFreeTrigger = 0;
  int bufferEmptyTrigger = 0;
  int modemTrigger = 0;
  int dataTrigger = 0;
  int statusInterval = 1;    // seconds
  FaxReportSink* sink = nullptr;  // the component's message window
  TQvxDispatcher* dispatcher = nullptr;
  void (*handler)(unsigned, unsigned, std::int32_t) = nullptr;
  bool sending = false;
  bool coverInProgress = false;
  std::atomic<bool> active{false};
  int dialAttempts = 1;
  int attemptCounter = 0;
  int retryWait = 0;         // ticks
  int options = 0;
  int progress = 0;
  int error = 0;
  int currentPage = 0;
  int pageTotal = 0;
  int coverCount = 0;
  long bytesDone = 0;
  long pageLength = 0;
  TFaxClass faxClass = fcDetect;
  std::string stationId;     // up to 20
  std::string remoteId;      // up to 20
  std::string destinationDir;
  std::string fileExt;
  std::string faxFile;
  std::string coverFile;
  std::string phoneNumber;   // up to 40
  std::string headerTitle, headerRecipient, headerSender;
  bool joinedFile = false;
  bool handlerRegistered = false;
};

struct TFaxModemData {
  bool forceStatus = false;
  bool morePages = false;
  T30Params params;          // session fine/wide/ECM, remote capabilities, speeds, scan time
  bool finalFrame = false;
  bool toneDial = true;
  bool pageGood = false;
  bool lengthWords = false;
  bool coverIsApf = false;
  bool modemInitialised = false;
  bool baudSwitched = false;
  bool cfrReceived = false;
  bool dataMode = false;     // the modem is taking page data (until its "OK" after the page)
  bool dataEnded = false;    // the page's closing DLE ETX has been put
  bool blindDial = false;
  bool detectBusy = true;
  char ecmWanted = '0';
  char pageResolution = ' ';
  char previousResolution = ' ';
  char faxAndData = '0';
  std::uint8_t lastFrameCode = 0;
  PatternMatcher lineMatcher{"\r\n"};
  PatternMatcher frameMatcher{std::string_view("\x10\x03", 2)};
  int replyTimeout = 182;    // ticks (10 s)
  int dataTimeout = 1092;    // ticks (60 s)
  int nonZeroTraining = 0;
  int retryCounter = 0;
  int hangupCode = 0;
  long bytesRead = 0;
  int dialWait = 1092;       // ticks; the answer wait in a receiver
  int answerOnRing = 1;
  int ringCounter = 0;
  int normalBaud = 0;
  int initBaud = 0;
  TApfReader fax;            // the APF file being sent (or an APF cover)
  TApfWriter received;       // the APF file being received
  TApfPageHeader pageHeader; // the page being sent
  Class2Commands class2;
  std::string defaultInit = "ATE0Q0V1X4S0=0S2=43";
  std::string modemInit;
  std::string dialPrefix;
  std::string response;      // the line or frame being collected (128 at most)
  std::int64_t replyStart = 0, replyEnd = 0;  // reply timer, ticks
  std::array<std::uint8_t, 4096> dataBuffer{};  // page data being sent
  std::array<std::uint8_t, 8192> escapeBuffer{};
  TrainingCheck training;
};

struct TFaxSession {
  TFaxCommon common;
  TFaxModemData modem;
  // Sender.
  bool safeMode = true;
  int maxSendCount = 50;
  int bufferMinimum = 1000;
  bool postPageFrame = false;
  int pageResends = 0;
  int pageResendLimit = 2;
  int sentPage = 0;          // the page last sent, for a resend: its number,
  std::string sentCover;     // or the cover's file name when it was the cover
  int state = 0;             // TSendState or TReceiveState
  std::string headerLine;
  bool skipRenegotiation = true;
  std::FILE* coverText = nullptr;  // line reader of a text cover
  std::array<std::uint8_t, 4096> coverBuffer{};
  int coverTextLength = 0, coverTextPos = 0;
  bool coverTextEnd = false, afterCR = false;
  TLineFont coverFont;
  TEnhTextFonts enhText;      // EnhTextEnabled, EnhHeaderFont, EnhFont
  // Receiver.
  bool oneFax = false;
  bool constantStatus = false;
  bool statusStarted = false;
  int lastByte = 255;        // 255: no DLE pending
  int nextDocument = 3;      // 2 same file, 3 new file, 4 end of fax
  bool eomReceived = false;
  bool pageInProgress = false;  // a page header was written and not finished
  std::atomic<bool> cancelRequested{false};  // set by CancelSession, taken by the handler
  bool returnFromHandler = false;  // a state asks the handler frame to return
  // Lets pending window messages through during synchronous waits.
  std::function<void()> pumpMessages;
  // Serialises the state machine between the port's thread and a cancel.
  std::recursive_mutex lock;
};

}  // namespace qvx
