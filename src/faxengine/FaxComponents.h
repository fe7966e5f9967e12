/*
 * Declares the components the program drives a fax session through. The base class holds the
 * engine's session record s_, the port and log pointers and the event callbacks, and most
 * properties read and write a field of s_ directly, clipping some strings and values as they go.
 * The engine calls the protected FaxReportSink overrides from its own thread, and onOwner and
 * postToOwner carry that work to the owning thread. The send and receive subclasses add their own
 * settings and answer nextFax, accept and fileName. A session is started by BeginSending or
 * BeginReceiving.
 */
#pragma once
// The fax session components: TQvxSendFax and TQvxReceiveFax, the only face
// of the fax engine the rest of the program sees. Each owns one set of
// engine records and a message window (a QObject living on the thread that
// created the component) through which the engine reports; every event
// arrives on that thread.
#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FaxClass.h"
#include "faxengine/EngineCore.h"
#include "faxengine/EngineRecords.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/QvxFaxLog.h"

namespace qvx {

class TQvxComPort;
class TQvxCustomAbstractFax;

// A set-up fault of a component (-1005, -1009, -3006, -8001 ...).
class EFaxSessionError : public std::runtime_error {
 public:
  // Stores the engine error code that ErrorCode returns.
  explicit EFaxSessionError(int code);
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

using TFaxStatusEvent = std::function<void(TQvxCustomAbstractFax& cp, bool first, bool last)>;
using TFaxLogEvent = std::function<void(TQvxCustomAbstractFax& cp, int logCode)>;
using TFaxErrorEvent = std::function<void(TQvxCustomAbstractFax& cp, int errorCode)>;
using TFaxFinishEvent = std::function<void(TQvxCustomAbstractFax& cp, int errorCode)>;
using TFaxAcceptEvent = std::function<void(TQvxCustomAbstractFax& cp, bool& accept)>;
using TFaxNameEvent = std::function<void(TQvxCustomAbstractFax& cp, std::string& name)>;
using TFaxNextEvent = std::function<void(TQvxCustomAbstractFax& cp, std::string& phoneNumber,
                                         std::string& faxFile, std::string& coverFile)>;

// Protected inheritance keeps the report interface out of reach of the component's users; only the
// class and its subclasses can pass themselves to the engine as a FaxReportSink.
class TQvxCustomAbstractFax : protected FaxReportSink {
 public:
  virtual ~TQvxCustomAbstractFax();
  // Copying is removed because each component owns a unique message window and its own session
  // record.
  TQvxCustomAbstractFax(const TQvxCustomAbstractFax&) = delete;
  TQvxCustomAbstractFax& operator=(const TQvxCustomAbstractFax&) = delete;

  // --- properties -------------------------------------------------------------
  int InitBaud() const { return s_.modem.initBaud; }
  void SetInitBaud(int baud);
  int NormalBaud() const { return s_.modem.normalBaud; }
  void SetNormalBaud(int baud) { s_.modem.normalBaud = baud; }
  TFaxClass FaxClass() const { return s_.common.faxClass; }
  void SetFaxClass(TFaxClass c) { s_.common.faxClass = c; }
  std::string ModemInit() const { return s_.modem.modemInit; }
  void SetModemInit(const std::string& init);
  std::string StationID() const { return s_.common.stationId; }
  // Keeps at most the first 20 characters; a shorter text is stored whole.
  void SetStationID(const std::string& id) { s_.common.stationId = id.substr(0, 20); }
  TQvxComPort* ComPort() const { return port_; }
  void SetComPort(TQvxComPort* port);  // applies the fax port settings
  // The history log written before each OnFaxLog; a log serves one
  // component at a time (attaching it here detaches it elsewhere).
  TQvxFaxLog* FaxLog() const { return faxLog_; }
  void SetFaxLog(TQvxFaxLog* log);
  virtual std::string FaxFile() const { return faxFile_; }
  // Names longer than 255 characters are cut to their first 255; the send component overrides this
  // pair to use FaxFileList.
  virtual void SetFaxFile(const std::string& name) { faxFile_ = name.substr(0, 255); }
  // Each of these flags is one bit of s_.common.options, set or cleared through setOption.
  bool AbortNoConnect() const { return s_.common.options & foAbortNoConnect; }
  void SetAbortNoConnect(bool on) { setOption(foAbortNoConnect, on); }
  bool ExitOnError() const { return s_.common.options & foExitOnError; }
  void SetExitOnError(bool on) { setOption(foExitOnError, on); }
  bool SoftwareFlow() const { return s_.common.options & foSoftwareFlow; }
  void SetSoftwareFlow(bool on) { setOption(foSoftwareFlow, on); }
  int StatusInterval() const { return s_.common.statusInterval; }
  void SetStatusInterval(int seconds) { s_.common.statusInterval = seconds; }
  int DesiredBPS() const { return s_.modem.params.desiredBps; }
  // Values below 2400 are raised, so 1200 is stored as 2400, while 9600 is kept as given.
  void SetDesiredBPS(int bps) { s_.modem.params.desiredBps = bps < 2400 ? 2400 : bps; }
  // ECM is stored as the character '1' or '0', and any other character reads as false.
  bool DesiredECM() const { return s_.modem.ecmWanted == '1'; }
  void SetDesiredECM(bool on) { s_.modem.ecmWanted = on ? '1' : '0'; }
  std::string FaxFileExt() const { return s_.common.fileExt; }
  void SetFaxFileExt(const std::string& ext) { s_.common.fileExt = ext; }

  TFaxStatusEvent OnFaxStatus;
  TFaxLogEvent OnFaxLog;
  TFaxErrorEvent OnFaxError;
  TFaxFinishEvent OnFaxFinish;

  // --- operations ---------------------------------------------------------------
  void CancelSession();
  // The classes the modem offers (cached while a session runs).
  std::set<TFaxClass> QueryFaxClasses();
  static std::string ProgressText(int code);

  // --- read-only values -----------------------------------------------------------
  bool Active() const { return s_.common.active || running_; }
  int ProgressCode() const { return s_.common.progress; }
  std::string RemoteStationID() const { return s_.common.remoteId; }
  int LineSpeed() const { return s_.modem.params.sessionRate; }
  bool FineResolution() const { return s_.modem.params.sessionFine; }
  bool WidePage() const { return s_.modem.params.sessionWide; }
  bool ErrorCorrection() const { return s_.modem.params.sessionEcm; }
  int PageNumber() const;
  int PageTotal() const;
  long PageSize() const;
  long BytesDone() const;
  int LastError() const { return s_.common.error; }
  int HangupResult() const { return s_.modem.hangupCode; }

 protected:
  // Only the subclasses construct the base, and they pass whether they send.
  TQvxCustomAbstractFax(bool sending, TQvxComPort* port);
  // Port checks of BeginSending/BeginReceiving/QueryFaxClasses; the dispatcher.
  TQvxDispatcher& checkedDispatcher();
  void start(FaxHandler handler);
  // Sets or clears the given bit and leaves the other option bits as they are.
  void setOption(int bit, bool on) {
    if (on) s_.common.options |= bit;
    else s_.common.options &= ~bit;
  }
  // Runs fn on the owning thread and waits up to 1000 ms for its result.
  template <class R>
  R onOwner(std::function<R()> fn, R timeoutResult);
  void postToOwner(std::function<void()> fn);

  // FaxReportSink: called by the engine from any thread.
  void status(bool first, bool last) override;
  void log(int logCode) override;
  void error(int code) override;
  void finish(int code) override;
  // Defaults for the engine's questions: no next fax, an empty file name, and every call accepted.
  // The subclasses override the ones they need.
  bool nextFax(NextFax&) override { return false; }
  std::string fileName() override { return {}; }
  bool accept() override { return true; }
  // Component-side work on the owning thread.
  virtual void doFinish(int) {}

  // The engine's session record. Every property getter and setter above works directly on it.
  TFaxSession s_;
  TQvxComPort* port_ = nullptr;
  TQvxFaxLog* faxLog_ = nullptr;
  std::string faxFile_;
  std::unique_ptr<QObject> window_;
  std::set<TFaxClass> lastClasses_;
  // Fixed by the constructor argument: true for the sender, false for the receiver.
  bool sending_;
  bool running_ = false;  // from start until the finish report was delivered
};

class TQvxSendFax : public TQvxCustomAbstractFax {
 public:
  explicit TQvxSendFax(TQvxComPort* port = nullptr);
  ~TQvxSendFax() override;

  // Reads the first entry of FaxFileList, or an empty string when the list is empty.
  std::string FaxFile() const override { return FaxFileList.empty() ? std::string() : FaxFileList.front(); }
  // Replaces the whole list with this one name and, unlike the base setter, does not clip its
  // length.
  void SetFaxFile(const std::string& name) override { FaxFileList = {name}; }
  std::vector<std::string> FaxFileList;
  std::string CoverFile;
  std::string PhoneNumber;
  bool BlindDial() const { return s_.modem.blindDial; }
  void SetBlindDial(bool on);
  bool DetectBusy() const { return s_.modem.detectBusy; }
  void SetDetectBusy(bool on);
  bool ToneDial() const { return s_.modem.toneDial; }
  void SetToneDial(bool on) { s_.modem.toneDial = on; }
  std::string DialPrefix() const { return s_.modem.dialPrefix; }
  // Keeps at most the first 40 characters.
  void SetDialPrefix(const std::string& p) { s_.modem.dialPrefix = p.substr(0, 40); }
  int DialWait() const;
  void SetDialWait(int seconds);
  int DialAttempts() const { return s_.common.dialAttempts; }
  void SetDialAttempts(int n) { s_.common.dialAttempts = n; }
  int DialRetryWait() const;
  void SetDialRetryWait(int seconds);
  int MaxSendCount() const { return s_.maxSendCount; }
  void SetMaxSendCount(int n) { s_.maxSendCount = n; }
  int BufferMinimum() const { return s_.bufferMinimum; }
  void SetBufferMinimum(int n) { s_.bufferMinimum = n; }
  std::string HeaderLine() const { return s_.headerLine; }
  // Keeps at most the first 255 characters.
  void SetHeaderLine(const std::string& h) { s_.headerLine = h.substr(0, 255); }
  std::string HeaderSender() const { return s_.common.headerSender; }
  void SetHeaderSender(const std::string& v) { s_.common.headerSender = v; }
  std::string HeaderRecipient() const { return s_.common.headerRecipient; }
  void SetHeaderRecipient(const std::string& v) { s_.common.headerRecipient = v; }
  std::string HeaderTitle() const { return s_.common.headerTitle; }
  void SetHeaderTitle(const std::string& v) { s_.common.headerTitle = v; }
  bool SafeMode() const { return s_.safeMode; }
  void SetSafeMode(bool on) { s_.safeMode = on; }
  bool SkipRenegotiation() const { return s_.skipRenegotiation; }
  void SetSkipRenegotiation(bool on) { s_.skipRenegotiation = on; }
  // The counter is zero-based, so the first attempt reads as 1.
  int DialAttempt() const { return s_.common.attemptCounter + 1; }
  // Header line and text cover pages in Qt fonts instead of the built-in
  // fax font (needs a running QGuiApplication).
  bool EnhTextEnabled() const { return s_.enhText.enabled; }
  void SetEnhTextEnabled(bool on) { s_.enhText.enabled = on; }
  const TEnhFont& EnhHeaderFont() const { return s_.enhText.headerFont; }
  void SetEnhHeaderFont(const TEnhFont& font) { s_.enhText.headerFont = font; }
  const TEnhFont& EnhFont() const { return s_.enhText.coverFont; }
  void SetEnhFont(const TEnhFont& font) { s_.enhText.coverFont = font; }
  TFaxNextEvent OnFaxNext;

  // Starts sending; raises EFaxSessionError for set-up faults.
  void BeginSending();

 protected:
  // The sender supplies the next fax to the engine in place of the base answer, which gives none.
  bool nextFax(NextFax& fax) override;
  void doFinish(int code) override;

 private:
  std::string joinFiles();
  bool handedOut_ = false;
  std::string joinedFile_;
};

class TQvxReceiveFax : public TQvxCustomAbstractFax {
 public:
  explicit TQvxReceiveFax(TQvxComPort* port = nullptr);

  int AnswerOnRing() const { return s_.modem.answerOnRing; }
  void SetAnswerOnRing(int rings) { s_.modem.answerOnRing = rings; }
  // Stored as the character '1' or '0', in the same way as DesiredECM.
  bool FaxAndData() const { return s_.modem.faxAndData == '1'; }
  void SetFaxAndData(bool on) { s_.modem.faxAndData = on ? '1' : '0'; }
  bool OneFax() const { return s_.oneFax; }
  void SetOneFax(bool on) { s_.oneFax = on; }
  bool ConstantStatus() const { return s_.constantStatus; }
  void SetConstantStatus(bool on) { s_.constantStatus = on; }
  std::string DestinationDir() const { return s_.common.destinationDir; }
  void SetDestinationDir(const std::string& dir);
  // A plain field that is not kept in the session record; it defaults to 1.
  int NamingMode = 1;
  TFaxAcceptEvent OnFaxAccept;
  TFaxNameEvent OnFaxName;

  // Starts receiving; raises EFaxSessionError for set-up faults.
  void BeginReceiving();

 protected:
  // The receiver decides through OnFaxAccept and OnFaxName whether a call is taken and what the
  // file is called, in place of the base defaults.
  bool accept() override;
  std::string fileName() override;

 private:
  std::string nameByMode() const;
};

}  // namespace qvx
