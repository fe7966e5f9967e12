/*
 * Implements the Qt components that own a TFaxSession and drive the engine through it. The common
 * base sets up the serial port, starts sessions on the port's dispatcher, and acts as the
 * session's report sink; the sender and receiver subclasses answer the engine's requests for the
 * next fax, acceptance and file names. Those reports and requests come from the port's thread and
 * are run on the owning QObject's thread through onOwner, which waits at most one second, while
 * finish is only posted. A cancel sets a flag and fires the status timer at once, so the machine
 * acts on it on its own thread. The destructor cancels, waits, and then finishes under the session
 * lock.
 */
#include "faxengine/FaxComponents.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>
#include <unistd.h>

#include "common/ErrorTexts.h"
#include "common/Ticks.h"
#include "faxengine/EngineCore.h"
#include "faxengine/FaxMachines.h"
#include "faxengine/PageData.h"
#include "faximage/ApfJoin.h"
#include "serial/ComPort.h"

namespace qvx {

// The message comes from faxEngineErrorText, so an unlisted code gives an empty what(); the raw
// code is kept as well.
EFaxSessionError::EFaxSessionError(int code) : std::runtime_error(faxEngineErrorText(code)), code_(code) {}

TQvxCustomAbstractFax::TQvxCustomAbstractFax(bool sending, TQvxComPort* port)
    : window_(std::make_unique<QObject>()), sending_(sending) {
  // The engine's reports land in this object's status, log, error and finish.
  s_.common.sink = this;
  s_.common.sending = sending;
  // This processes events only on the application's main thread, leaving out user input. On any
  // other thread, or with no application object, it does nothing.
  s_.pumpMessages = [] {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  SetComPort(port);
}

TQvxCustomAbstractFax::~TQvxCustomAbstractFax() {
  // A session must not outlive its records: cancel it and wait until the
  // port's thread has left the machine (the reports it still makes are
  // answered here; the finish report no longer reaches anyone).
  if (s_.common.active) {
    CancelSession();
    // This loop waits at most 20 s, polling every 20 ms. It processes events meanwhile so that
    // onOwner calls from the machine run on this thread instead of each waiting out its second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s_.common.active && std::chrono::steady_clock::now() < end) {
      if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::lock_guard<std::recursive_mutex> guard(s_.lock);
  if (s_.common.active) {
    // The sink is cleared first, so FinishSession's reports do not reach this half-destroyed
    // object.
    s_.common.sink = nullptr;
    FinishSession(s_);
  }
  s_.common.sink = nullptr;
  CloseFaxFile(s_);
  SetFaxLog(nullptr);
}

// Keeps the fax/log link one-to-one: the old log is detached, and the new log is taken from any
// other fax that held it.
void TQvxCustomAbstractFax::SetFaxLog(TQvxFaxLog* log) {
  if (faxLog_ == log) return;
  if (faxLog_) faxLog_->fax_ = nullptr;
  if (log && log->fax_) log->fax_->faxLog_ = nullptr;
  faxLog_ = log;
  if (log) log->fax_ = this;
}

void TQvxCustomAbstractFax::SetComPort(TQvxComPort* port) {
  port_ = port;
  if (!port_) return;
  port_->SetDataBits(8);
  port_->SetStopBits(1);
  port_->SetParity(pNone);
  // The baud rate is set only while the port is closed.
  if (!port_->Open()) port_->SetBaud(19200);
  port_->SetInSize(8192);
  port_->SetOutSize(8192);
  port_->SetHWFlowOptions(hwfUseRTS | hwfRequireCTS);
}

void TQvxCustomAbstractFax::SetInitBaud(int baud) {
  s_.modem.initBaud = baud;
  // normalBaud is captured from the open port only the first time a non-zero init baud is set;
  // later calls keep that first value.
  if (baud != 0 && s_.modem.normalBaud == 0 && port_ && port_->Open()) s_.modem.normalBaud = port_->Baud();
}

void TQvxCustomAbstractFax::SetModemInit(const std::string& init) {
  // The string is cut to 40 characters before it is normalised.
  s_.modem.modemInit = normalizeModemInit(init.substr(0, 40));
}

std::string TQvxCustomAbstractFax::ProgressText(int code) { return qvx::ProgressText(code).substr(0, 80); }

int TQvxCustomAbstractFax::PageNumber() const {
  // While a cover page is being sent, the sender reports page 0.
  if (!sending_) return s_.common.currentPage;
  return s_.common.coverInProgress ? 0 : s_.common.currentPage;
}

int TQvxCustomAbstractFax::PageTotal() const { return sending_ ? s_.common.pageTotal : 0; }
long TQvxCustomAbstractFax::PageSize() const { return sending_ ? s_.common.pageLength : 0; }

long TQvxCustomAbstractFax::BytesDone() const {
  if (!sending_) return s_.common.bytesDone;
  long queued = 0;
  if (s_.common.dispatcher) {
    queued = long(s_.common.dispatcher->OutBuffUsed());
    // A single queued byte counts as none. Example: bytesDone 5000 with 1200 bytes queued gives
    // 3800; the result is clamped at 0.
    if (queued == 1) queued = 0;
  }
  const long done = s_.common.bytesDone - queued;
  return done < 0 ? 0 : done;
}

// Throws ecComPortNotAssigned when no port is set, and -3006 when the output buffer is smaller
// than 8192 bytes.
TQvxDispatcher& TQvxCustomAbstractFax::checkedDispatcher() {
  if (!port_) throw EFaxSessionError(ecComPortNotAssigned);
  TQvxDispatcher& d = port_->Dispatcher();
  if (d.OutSize() < 8192) throw EFaxSessionError(-3006);
  return d;
}

void TQvxCustomAbstractFax::start(FaxHandler handler) {
  TQvxDispatcher& d = checkedDispatcher();
  // running_ is cleared only by the task that finish posts.
  running_ = true;
  StartSession(s_, d, handler, sending_);
}

void TQvxCustomAbstractFax::CancelSession() {
  // Without an active session, dispatcher and handler, a cancel is ignored.
  if (!s_.common.active || !s_.common.dispatcher || !s_.common.handler) return;
  // The machine runs on the port's thread, which also moves the bytes; the
  // cancel is handed to it (a timer event due at once) rather than run here,
  // where it would wait for that thread and the modem's answers with it.
  s_.cancelRequested = true;
  // A 0-tick timer fires at once. If no status timer is armed, only the flag is set.
  if (s_.common.statusTimer > 0) s_.common.dispatcher->SetTimerTrigger(s_.common.statusTimer, 0, true);
}

std::set<TFaxClass> TQvxCustomAbstractFax::QueryFaxClasses() {
  // During a session the modem is not asked again; the last result is returned.
  if (Active()) return lastClasses_;
  TQvxDispatcher& d = checkedDispatcher();
  // DetectFaxClass reaches the port through the session's dispatcher pointer, so it is set first.
  s_.common.dispatcher = &d;
  const FaxClasses found = DetectFaxClass(s_, false);
  lastClasses_.clear();
  if (found.class1) lastClasses_.insert(fcClass1);
  if (found.class2) lastClasses_.insert(fcClass2);
  if (found.class2_0) lastClasses_.insert(fcClass2_0);
  return lastClasses_;
}

template <class R>
R TQvxCustomAbstractFax::onOwner(std::function<R()> fn, R timeoutResult) {
  // On the owner thread fn runs directly. Otherwise it is queued and awaited for 1000 ms; on a
  // timeout timeoutResult is returned, and the shared promise keeps the late call valid when it
  // still runs.
  if (QThread::currentThread() == window_->thread()) return fn();
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> result = promise->get_future();
  QMetaObject::invokeMethod(window_.get(), [fn, promise] { promise->set_value(fn()); }, Qt::QueuedConnection);
  if (result.wait_for(std::chrono::milliseconds(1000)) != std::future_status::ready) return timeoutResult;
  return result.get();
}

void TQvxCustomAbstractFax::postToOwner(std::function<void()> fn) {
  QMetaObject::invokeMethod(window_.get(), std::move(fn), Qt::QueuedConnection);
}

void TQvxCustomAbstractFax::status(bool first, bool last) {
  onOwner<int>([this, first, last] {
    if (OnFaxStatus) OnFaxStatus(*this, first, last);
    return 0;
  }, 0);
}

void TQvxCustomAbstractFax::log(int logCode) {
  onOwner<int>([this, logCode] {
    if (faxLog_) faxLog_->UpdateLog(*this, logCode);
    if (OnFaxLog) OnFaxLog(*this, logCode);
    // Receive outcomes (codes 5 to 7) clear faxFile_, so the next fileName starts from an empty
    // name.
    if (logCode >= lfaxReceiveOk && logCode <= lfaxReceiveFail) faxFile_.clear();
    return 0;
  }, 0);
}

void TQvxCustomAbstractFax::error(int code) {
  onOwner<int>([this, code] {
    if (OnFaxError) OnFaxError(*this, code);
    return 0;
  }, 0);
}

void TQvxCustomAbstractFax::finish(int code) {
  // The task is posted without waiting. running_ is false before doFinish and OnFaxFinish run.
  postToOwner([this, code] {
    running_ = false;
    doFinish(code);
    if (OnFaxFinish) OnFaxFinish(*this, code);
  });
}

// --- sender -------------------------------------------------------------------------

TQvxSendFax::TQvxSendFax(TQvxComPort* port) : TQvxCustomAbstractFax(true, port) {
  s_.common.faxClass = fcUnknown;
  s_.common.fileExt = "";
  s_.common.dialAttempts = 3;
  SetDialWait(60);
  SetDialRetryWait(60);
}

TQvxSendFax::~TQvxSendFax() {
  // Removes a joined temporary file that was left behind.
  if (!joinedFile_.empty()) std::remove(joinedFile_.c_str());
}

void TQvxSendFax::SetBlindDial(bool on) {
  s_.modem.blindDial = on;
  // The default init string is rebuilt from both the busy and blind-dial flags.
  s_.modem.defaultInit = defaultInitString(s_.modem.detectBusy, s_.modem.blindDial);
}

void TQvxSendFax::SetDetectBusy(bool on) {
  s_.modem.detectBusy = on;
  s_.modem.defaultInit = defaultInitString(s_.modem.detectBusy, s_.modem.blindDial);
}

// These properties are in seconds and are stored as ticks.
int TQvxSendFax::DialWait() const { return int(ticksToSeconds(s_.modem.dialWait)); }
void TQvxSendFax::SetDialWait(int seconds) { s_.modem.dialWait = int(secondsToTicks(seconds)); }
int TQvxSendFax::DialRetryWait() const { return int(ticksToSeconds(s_.common.retryWait)); }
void TQvxSendFax::SetDialRetryWait(int seconds) { s_.common.retryWait = int(secondsToTicks(seconds)); }

std::string TQvxSendFax::joinFiles() {
  const std::string pattern = (std::filesystem::temp_directory_path() / "~APXXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the unique file; its descriptor is closed, and joinApfFiles writes the file
  // list into it. A failed join removes the file and throws the join's code.
  const int fd = mkstemp(name.data());
  if (fd < 0) throw EFaxSessionError(ioErrorFromErrno(errno));
  close(fd);
  const std::string joined(name.data());
  const int rc = joinApfFiles(joined, FaxFileList);
  if (rc != 0) {
    std::remove(joined.c_str());
    throw EFaxSessionError(rc);
  }
  return joined;
}

void TQvxSendFax::BeginSending() {
  checkedDispatcher();
  // Files are joined only when two or more are given and no OnFaxNext handler is set.
  if (FaxFileList.size() >= 2 && !OnFaxNext) joinedFile_ = joinFiles();
  // This lets nextFax hand the configured fax out exactly once per session.
  handedOut_ = false;
  // Qt fonts are looked up here, on the component's thread; the engine only
  // draws with them.
  if (!Active()) s_.enhText.prepare();
  start(&SendFaxHandler);
}

bool TQvxSendFax::nextFax(NextFax& fax) {
  // With OnFaxNext, each call asks the handler and copies its answer into the properties.
  // Otherwise the fax is handed out once, and the next call returns an empty number, which ends
  // the run. A timeout (nullptr) also returns false.
  auto given = onOwner<std::shared_ptr<NextFax>>([this] {
    auto f = std::make_shared<NextFax>();
    if (OnFaxNext) {
      std::string number, file, cover;
      OnFaxNext(*this, number, file, cover);
      PhoneNumber = number;
      FaxFileList = {file};
      CoverFile = cover;
      f->phoneNumber = number;
      f->faxFile = file;
      f->coverFile = cover;
    } else if (!handedOut_) {
      handedOut_ = true;
      f->phoneNumber = PhoneNumber;
      f->faxFile = joinedFile_.empty() ? FaxFile() : joinedFile_;
      f->coverFile = CoverFile;
    }
    return f;
  }, nullptr);
  if (!given || given->phoneNumber.empty()) return false;
  fax = *given;
  return true;
}

void TQvxSendFax::doFinish(int) {
  if (!joinedFile_.empty()) {
    // The joined temporary file lives only for one session.
    std::remove(joinedFile_.c_str());
    joinedFile_.clear();
  }
}

// --- receiver -----------------------------------------------------------------------

TQvxReceiveFax::TQvxReceiveFax(TQvxComPort* port) : TQvxCustomAbstractFax(false, port) {
  s_.common.faxClass = fcDetect;
  s_.common.fileExt = "APF";
  // The answer wait is 1092 ticks, which the session record gives as 60 s.
  s_.modem.dialWait = 1092;
}

void TQvxReceiveFax::SetDestinationDir(const std::string& dir) {
  std::string d = dir.substr(0, 255);
  // A slash is appended so that file names can be joined directly onto the directory.
  if (!d.empty() && d.back() != '/') d += '/';
  s_.common.destinationDir = d;
}

bool TQvxReceiveFax::accept() {
  return onOwner<int>([this] {
    // Without an OnFaxAccept handler every call is accepted; a timeout yields 0, which rejects the
    // call.
    bool ok = true;
    if (OnFaxAccept) OnFaxAccept(*this, ok);
    return ok ? 1 : 0;
  }, 0) == 1;
}

std::string TQvxReceiveFax::nameByMode() const {
  const std::string& dir = s_.common.destinationDir;
  const std::string ext = s_.common.fileExt;
  std::string prefix;
  // Mode 1 uses the prefix "FAX" and mode 2 uses month and day; any other mode gives noname.apf.
  // Example: mode 2 on 5 March with fileExt APF yields dir/03050001.APF, or the next free number.
  // If all 9999 numbers are taken, the name is NONAME.APF.
  if (NamingMode == 1) {
    prefix = "FAX";
  } else if (NamingMode == 2) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char md[32];
    std::snprintf(md, sizeof md, "%02d%02d", t.tm_mon + 1, t.tm_mday);
    prefix = md;
  } else {
    return dir + "noname.apf";
  }
  for (int n = 1; n <= 9999; ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", n);
    const std::string name = dir + prefix + digits + "." + ext;
    if (!std::filesystem::exists(name)) return name;
  }
  return dir + "NONAME.APF";
}

std::string TQvxReceiveFax::fileName() {
  return onOwner<std::string>([this] {
    // OnFaxName gets the previous name and may change it. The result is cut to 255 characters and
    // kept; a timeout gives an empty name.
    std::string name = faxFile_;
    if (OnFaxName) OnFaxName(*this, name);
    else name = nameByMode();
    faxFile_ = name.substr(0, 255);
    return faxFile_;
  }, std::string());
}

void TQvxReceiveFax::BeginReceiving() { start(&ReceiveFaxHandler); }

}  // namespace qvx
