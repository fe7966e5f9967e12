// The public operations of TQvxDispatcher and the handle table.
#include "serial/Dispatcher.h"

#include <cerrno>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "common/Ticks.h"
#include "serial/DispatcherCore.h"
#include "serial/SerialErrors.h"

namespace qvx {

namespace {

// handleMutex guards only the map from each open dispatcher's handle to the dispatcher, which
// FromHandle reads.
std::mutex handleMutex;
std::map<int, TQvxDispatcher*> dispatchers;

// Gives the lowest free handle from 1 to 0xFFFF, so a handle fits the 16 bits a handler message
// has for it. emplace fails on a taken key and the search goes on; with 1 and 2 taken, 3 is
// returned. The result is 0 when every handle is taken.
int allocateHandle(TQvxDispatcher* dispatcher) {
  std::lock_guard lock(handleMutex);
  for (int h = 1; h <= 0xFFFF; ++h)
    if (dispatchers.emplace(h, dispatcher).second) return h;
  return 0;
}

void releaseHandle(int handle) {
  std::lock_guard lock(handleMutex);
  dispatchers.erase(handle);
}

// Only A to Z are folded, so every other byte compares exactly, whatever the locale.
bool asciiEqualNoCase(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

}  // namespace

// --- Impl helpers -----------------------------------------------------------

TQvxDispatcher::Impl::Impl(int fd_, std::string device_, const TPortConfig& config_, const ::termios& saved_)
    : fd(fd_),
      device(std::move(device_)),
      saved(saved_),
      openedMs(millisecondClock()),
      config(config_),
      in(config_.InSize),
      out(config_.OutSize) {
  int lines;
  // A device without modem lines fails TIOCMGET; hasModemLines then turns the modem-line helpers
  // below into no-ops.
  hasModemLines = ioctl(fd, TIOCMGET, &lines) == 0;
  logging = config.Logging;
  swFlow = config.SWFlowOptions;
  swFull = levelOr(config.BufferFull, 90);
  swResume = levelOr(config.BufferResume, 10);
  hwFlow = config.HWFlowOptions;
  // Hardware flow starts with the same levels as software flow; HWFlowEnable later sets its own.
  hwFull = swFull;
  hwResume = swResume;
}

void TQvxDispatcher::Impl::wake() {
  std::uint64_t one = 1;
  // The result is ignored: a write that fails on a full counter leaves the counter nonzero, so a
  // wake-up is pending anyway.
  [[maybe_unused]] ssize_t r = ::write(wakeFd, &one, sizeof one);
}

// A level of 0 picks that percent of the input capacity, and any level is capped at the capacity.
// With capacity 4096, level 0 at 90 % gives 3686, and level 5000 gives 4096.
std::size_t TQvxDispatcher::Impl::levelOr(std::size_t level, int percent) const {
  std::size_t size = in.capacity();
  if (level == 0) level = size * percent / 100;
  return std::min(level, size);
}

// After input was added: length triggers see new data; flow control may
// have to stop the peer.
void TQvxDispatcher::Impl::noteInput(std::size_t added) {
  if (added == 0) return;
  for (Trigger& t : triggers)
    if (t.kind == Trigger::Length) t.newData = true;
  // XOFF is queued once in flowByte when the buffer reaches swFull; xoffSent keeps it from being
  // queued again until noteConsumed queues XON.
  if ((swFlow == swfReceive || swFlow == swfBoth) && !xoffSent && in.used() >= swFull) {
    xoffSent = true;
    flowByte = kXoff;
  }
  // With DTR flow, DTR drops at once. readerPaused is cleared again by noteConsumed, or by
  // HWFlowEnable when the RTS and DTR options are dropped.
  if ((hwFlow & (hwfUseRTS | hwfUseDTR)) && !readerPaused && in.used() >= hwFull) {
    readerPaused = true;
    if (hwFlow & hwfUseDTR) setModemLine(TIOCM_DTR, false);
    if (logging) addEntry(dtDispatch, static_cast<std::int64_t>(in.used()), "reader paused");
  }
  // Wakes WaitForString and Yield callers waiting on other threads.
  inputArrived.notify_all();
}

// After input was taken: flow control may let the peer go on.
void TQvxDispatcher::Impl::noteConsumed() {
  // The gap between the levels gives hysteresis. With 4096 bytes and default levels, XOFF goes out
  // at 3686 queued bytes, but XON only once reads bring the count down to 409. The thread is woken
  // to send XON or read again.
  bool wakeThread = false;
  if (xoffSent && in.used() <= swResume) {
    xoffSent = false;
    flowByte = kXon;
    wakeThread = true;
  }
  if (readerPaused && in.used() <= hwResume) {
    readerPaused = false;
    if (hwFlow & hwfUseDTR) setModemLine(TIOCM_DTR, true);
    wakeThread = true;
  }
  if (wakeThread) wake();
}

// Translates the kernel's TIOCM bits into TModemLine bits. The result is 0 without modem lines or
// when the ioctl fails, so CarrierDetect is then false.
unsigned TQvxDispatcher::Impl::modemLines() const {
  int lines = 0;
  if (!hasModemLines || ioctl(fd, TIOCMGET, &lines) != 0) return 0;
  unsigned result = 0;
  if (lines & TIOCM_CTS) result |= mlCTS;
  if (lines & TIOCM_DSR) result |= mlDSR;
  if (lines & TIOCM_RNG) result |= mlRI;
  if (lines & TIOCM_CD) result |= mlDCD;
  return result;
}

bool TQvxDispatcher::Impl::setModemLine(int bit, bool on) {
  // Returns true without modem lines, so SetDTR and SetRTS report success there. On failure the
  // callers turn errno into their negative result.
  if (!hasModemLines) return true;
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

std::size_t TQvxDispatcher::Impl::kernelOutQueue() const {
  int queued = 0;
  // Bytes the kernel still holds for sending; 0 once the device was lost or when the query fails.
  if (!deviceOk || ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

bool TQvxDispatcher::Impl::outputHeld() const {
  if (xoffReceived) return true;
  // Output is held by a received XOFF, or with hwfRequireDSR while DSR is low.
  return (hwFlow & hwfRequireDSR) && hasModemLines && (modemLines() & mlDSR) == 0;
}

Trigger* TQvxDispatcher::Impl::findTrigger(int h) {
  for (Trigger& t : triggers)
    if (t.handle == h) return &t;
  return nullptr;
}

// Returns the lowest positive handle no trigger uses, for example 3 when 1, 2 and 4 are taken. The
// loop ends because there are only finitely many triggers.
int TQvxDispatcher::Impl::newTriggerHandle() const {
  for (int h = 1;; ++h) {
    bool used = false;
    for (const Trigger& t : triggers) used = used || t.handle == h;
    if (!used) return h;
  }
}

// --- construction -----------------------------------------------------------

TQvxDispatcher::TQvxDispatcher(int fd, std::string device, const TPortConfig& config, const ::termios& saved) {
  // Each buffer must hold from 1 byte to 16 MiB (1 << 24 bytes).
  if (config.InSize == 0 || config.OutSize == 0 || config.InSize > (1u << 24) || config.OutSize > (1u << 24))
    throw ESerialError(ecMemory, device);
  try {
    d_ = std::make_unique<Impl>(fd, std::move(device), config, saved);
  } catch (const std::bad_alloc&) {
    throw ESerialError(ecMemory);
  }
  // Each later step undoes the earlier ones when it fails: first the handle, then the eventfd as
  // well.
  d_->handle = allocateHandle(this);
  if (d_->handle == 0) throw ESerialError(ecNoMoreHandles, d_->device);
  d_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (d_->wakeFd < 0) {
    releaseHandle(d_->handle);
    throw ESerialError(ecNoTimers, d_->device);
  }
  try {
    // The thread captures the Impl pointer rather than this, so it depends on Impl alone.
    d_->thread = std::thread([impl = d_.get()] { impl->run(); });
  } catch (const std::system_error&) {
    releaseHandle(d_->handle);
    close(d_->wakeFd);
    throw ESerialError(ecNoTimers, d_->device);
  }
  // InDispatcherThread compares the calling thread against this id.
  d_->threadId = d_->thread.get_id();
}

TQvxDispatcher::~TQvxDispatcher() {
  constexpr std::int64_t kDrainMs = 500;
  // One 500 ms budget covers both the wait for the buffer and the later wait for the kernel queue.
  std::int64_t deadline = millisecondClock() + kDrainMs;
  {
    std::unique_lock lock(d_->m);
    // The wait also ends on a lost device or a received XOFF, since the buffer would not drain
    // then; FlushOutBuffer's notify ends it too.
    d_->outputDrained.wait_for(lock, std::chrono::milliseconds(kDrainMs),
                               [&] { return d_->out.empty() || !d_->deviceOk || d_->xoffReceived; });
  }
  // The thread is stopped and joined before the handle is released and the descriptors are closed,
  // so it never touches a closed descriptor.
  d_->stop = true;
  d_->wake();
  d_->thread.join();
  releaseHandle(d_->handle);
  // Let the kernel send what it holds, but never hang in close() on a line
  // that flow control keeps stopped.
  while (d_->kernelOutQueue() > 0 && millisecondClock() < deadline) usleep(5000);
  // Whatever the kernel still holds after the deadline is dropped.
  tcflush(d_->fd, TCOFLUSH);
  ::termios restore = d_->saved;
  restore.c_cflag |= HUPCL;  // closing drops DTR, so a modem hangs up
  tcsetattr(d_->fd, TCSANOW, &restore);
  close(d_->fd);
  close(d_->wakeFd);
}

// --- identity ---------------------------------------------------------------

int TQvxDispatcher::Handle() const { return d_->handle; }

TQvxDispatcher* TQvxDispatcher::FromHandle(int handle) {
  std::lock_guard lock(handleMutex);
  auto it = dispatchers.find(handle);
  return it == dispatchers.end() ? nullptr : it->second;
}

const std::string& TQvxDispatcher::Device() const { return d_->device; }

void TQvxDispatcher::SetDataPointer(void* pointer, int slot) {
  // Slots outside 1..kDataSlots are ignored on set and give nullptr on get. The slots are atomic,
  // so no mutex is taken.
  if (slot >= 1 && slot <= kDataSlots) d_->slots[slot - 1] = pointer;
}

void* TQvxDispatcher::GetDataPointer(int slot) const {
  return slot >= 1 && slot <= kDataSlots ? d_->slots[slot - 1].load() : nullptr;
}

// --- line -------------------------------------------------------------------

int TQvxDispatcher::ChangeBaud(int baud) {
  std::lock_guard lock(d_->m);
  int rc = applyBaud(d_->fd, baud);
  // The recorded speed changes only when applyBaud succeeded, so Baud() reports the last speed the
  // device accepted.
  if (rc == 0) d_->config.Line.Baud = baud;
  return rc;
}

int TQvxDispatcher::Baud() const {
  std::lock_guard lock(d_->m);
  return d_->config.Line.Baud;
}

TLineSettings TQvxDispatcher::LineSettings() const {
  std::lock_guard lock(d_->m);
  return d_->config.Line;
}

// errno is read right after setModemLine's failed ioctl.
int TQvxDispatcher::SetDTR(bool on) { return d_->setModemLine(TIOCM_DTR, on) ? 0 : -errno; }
int TQvxDispatcher::SetRTS(bool on) { return d_->setModemLine(TIOCM_RTS, on) ? 0 : -errno; }
bool TQvxDispatcher::CarrierDetect() const { return (d_->modemLines() & mlDCD) != 0; }
unsigned TQvxDispatcher::ModemStatus() const { return d_->modemLines(); }

// --- output -----------------------------------------------------------------

int TQvxDispatcher::PutChar(std::uint8_t c) { return PutBlock(&c, 1); }

int TQvxDispatcher::PutString(std::string_view s) { return PutBlock(s.data(), s.size()); }

int TQvxDispatcher::PutBlock(const void* data, std::size_t length) {
  {
    std::lock_guard lock(d_->m);
    if (!d_->deviceOk) return ecNotOpen;
    // All or nothing: a block larger than the free space queues no byte.
    if (length > d_->out.free()) return ecOutputBufferTooSmall;
    d_->out.push(static_cast<const std::uint8_t*>(data), length);
    // A handler runs on the dispatcher thread, which writes the output only
    // between events: write what the device takes now, so that what a
    // handler puts before it pauses (an escape sequence's guard time, a
    // command before a flush) leaves when it is put.
    if (InDispatcherThread()) {
      d_->writeOutput();
      return d_->deviceOk ? 0 : ecNotOpen;
    }
  }
  // The thread is woken after the lock is released, so it can write the new bytes.
  d_->wake();
  return 0;
}

std::size_t TQvxDispatcher::OutBuffUsed() const {
  std::lock_guard lock(d_->m);
  // This count includes the kernel's queue, so it reaches 0 only once the device sent everything;
  // OutBuffFree counts the buffer alone.
  return d_->out.used() + d_->kernelOutQueue();
}

std::size_t TQvxDispatcher::OutBuffFree() const {
  std::lock_guard lock(d_->m);
  return d_->out.free();
}

std::size_t TQvxDispatcher::OutSize() const { return d_->out.capacity(); }

int TQvxDispatcher::FlushOutBuffer() {
  std::lock_guard lock(d_->m);
  d_->out.clear();
  tcflush(d_->fd, TCOFLUSH);
  // Ends a closing dispatcher's wait for the drain, since the buffer is now empty.
  d_->outputDrained.notify_all();
  return 0;
}

// --- input ------------------------------------------------------------------

bool TQvxDispatcher::CharReady() const {
  std::lock_guard lock(d_->m);
  return !d_->in.empty();
}

int TQvxDispatcher::GetChar(std::uint8_t& c) {
  std::lock_guard lock(d_->m);
  if (d_->in.empty()) return ecBufferIsEmpty;
  d_->in.pop(&c, 1);
  // Taking input may end a flow-control hold.
  d_->noteConsumed();
  return 0;
}

int TQvxDispatcher::PeekChar(std::uint8_t& c) const {
  std::lock_guard lock(d_->m);
  if (d_->in.empty()) return ecBufferIsEmpty;
  c = d_->in.front();
  return 0;
}

std::size_t TQvxDispatcher::GetBlock(void* data, std::size_t length) {
  std::lock_guard lock(d_->m);
  std::size_t n = d_->in.pop(static_cast<std::uint8_t*>(data), length);
  if (n) d_->noteConsumed();
  return n;
}

std::size_t TQvxDispatcher::InBuffUsed() const {
  std::lock_guard lock(d_->m);
  return d_->in.used();
}

std::size_t TQvxDispatcher::InSize() const { return d_->in.capacity(); }

int TQvxDispatcher::FlushInBuffer() {
  std::lock_guard lock(d_->m);
  // Kernel input is dropped as well. The length triggers lose their new-data flag, and with the
  // buffer now empty, noteConsumed lets a held peer go on.
  tcflush(d_->fd, TCIFLUSH);
  d_->in.clear();
  for (Trigger& t : d_->triggers)
    if (t.kind == Trigger::Length) t.newData = false;
  d_->noteConsumed();
  return 0;
}

// --- waiting ----------------------------------------------------------------

bool TQvxDispatcher::WaitForString(std::string_view text, int ticks, bool ignoreCase) {
  // An empty text matches at once and consumes nothing.
  if (text.empty()) return true;
  // Handlers are held back while waiting so that none takes the input being searched; the previous
  // setting is restored at the end.
  bool wasBusy = SetEventBusy(true);
  // Each tick is kTickMs long; with 0 ticks only the input already buffered is searched.
  std::int64_t deadline = millisecondClock() + std::int64_t{ticks} * kTickMs;
  std::string window;
  bool found = false;
  while (!found) {
    std::uint8_t c;
    // window keeps the last text.size() bytes. For "OK", the input "xOK" gives "x", "xO", then
    // "OK", which matches on the K. Bytes after the match stay in the buffer.
    while (!found && GetChar(c) == 0) {
      window.push_back(static_cast<char>(c));
      if (window.size() > text.size()) window.erase(0, 1);
      found = window.size() == text.size() &&
              (ignoreCase ? std::equal(window.begin(), window.end(), text.begin(), asciiEqualNoCase) : window == text);
    }
    // A lost device ends the wait early with false.
    if (found || millisecondClock() >= deadline || !d_->deviceOk) break;
    // On the dispatcher thread nothing else services the device, so Yield does it here. Elsewhere
    // the wait lasts at most 50 ms, and only while the buffer is empty.
    if (InDispatcherThread()) {
      Yield();
    } else {
      std::unique_lock lock(d_->m);
      std::int64_t wait = std::min<std::int64_t>(deadline - millisecondClock(), 50);
      if (d_->in.empty() && wait > 0) d_->inputArrived.wait_for(lock, std::chrono::milliseconds(wait));
    }
  }
  SetEventBusy(wasBusy);
  return found;
}

void TQvxDispatcher::Yield() {
  if (InDispatcherThread()) {
    // poll ignores an entry with fd -1, so with a lost device this only sleeps 1 ms.
    pollfd pfd{-1, 0, 0};
    {
      std::lock_guard lock(d_->m);
      if (d_->deviceOk) pfd = {d_->fd, d_->pollEvents(), 0};
    }
    // poll runs without the lock so other threads can use the dispatcher meanwhile; n == 0 tells
    // serviceDevice that the wait timed out.
    int n = poll(&pfd, 1, 1);
    std::lock_guard lock(d_->m);
    if (d_->deviceOk && n >= 0) d_->serviceDevice(pfd.revents, n == 0);
  } else {
    std::unique_lock lock(d_->m);
    d_->inputArrived.wait_for(lock, std::chrono::milliseconds(1));
  }
}

// --- flow control -----------------------------------------------------------

int TQvxDispatcher::SWFlowEnable(std::size_t bufferFull, std::size_t bufferResume, TSWFlowOptions options) {
  {
    std::lock_guard lock(d_->m);
    // Options outside swfNone..swfBoth are refused, and nothing changes.
    if (options < swfNone || options > swfBoth) return ecBadArgument;
    d_->swFlow = options;
    d_->swFull = d_->levelOr(bufferFull, 90);
    // The resume level never exceeds the full level. For example, bufferFull 100 with bufferResume
    // 0 on 4096 bytes gives min(409, 100) = 100.
    d_->swResume = std::min(d_->levelOr(bufferResume, 10), d_->swFull);
    // A direction that is turned off loses its hold flag.
    if (options == swfTransmit || options == swfNone) d_->xoffSent = false;
    if (options == swfReceive || options == swfNone) d_->xoffReceived = false;
  }
  // The thread is woken to act on the new state, for example to send a pending byte or resume
  // output.
  d_->wake();
  return 0;
}

int TQvxDispatcher::SWFlowDisable() {
  {
    std::lock_guard lock(d_->m);
    if (d_->xoffSent) d_->flowByte = kXon;  // let the peer go on
    d_->swFlow = swfNone;
    d_->xoffSent = d_->xoffReceived = false;
  }
  d_->wake();
  return 0;
}

int TQvxDispatcher::HWFlowEnable(std::size_t bufferFull, std::size_t bufferResume, unsigned options) {
  {
    std::lock_guard lock(d_->m);
    d_->hwFlow = options;
    d_->hwFull = d_->levelOr(bufferFull, 90);
    d_->hwResume = std::min(d_->levelOr(bufferResume, 10), d_->hwFull);
    ::termios tio{};
    // The kernel's CRTSCTS follows the RTS and CTS bits; if tcgetattr fails, the kernel setting
    // stays as it was.
    if (tcgetattr(d_->fd, &tio) == 0) {
      if (options & (hwfUseRTS | hwfRequireCTS))
        tio.c_cflag |= CRTSCTS;
      else
        tio.c_cflag &= ~CRTSCTS;
      tcsetattr(d_->fd, TCSANOW, &tio);
    }
    // A reader paused by a pausing option that is now off resumes.
    if (d_->readerPaused && !(options & (hwfUseRTS | hwfUseDTR))) d_->readerPaused = false;
  }
  d_->wake();
  return 0;
}

// Turns off every option and clears CRTSCTS; the levels fall back to 90 % and 10 %.
int TQvxDispatcher::HWFlowDisable() { return HWFlowEnable(0, 0, 0); }

TFlowState TQvxDispatcher::FlowState() const {
  std::lock_guard lock(d_->m);
  // fsOff only when both kinds of flow are off. Otherwise the input hold (XOFF sent or reader
  // paused) and the output hold combine into one state.
  if (d_->swFlow == swfNone && d_->hwFlow == 0) return fsOff;
  bool inHold = d_->xoffSent || d_->readerPaused;
  bool outHold = d_->outputHeld();
  return inHold && outHold ? fsBothHold : inHold ? fsInHold : outHold ? fsOutHold : fsOn;
}

// --- triggers ---------------------------------------------------------------

int TQvxDispatcher::AddDataTriggerLen(std::size_t length) {
  std::lock_guard lock(d_->m);
  if (d_->triggers.size() >= kMaxTriggers) return ecNoMoreTriggers;
  // The limit of kMaxTriggers counts triggers of all kinds. A length above the input capacity
  // could never be reached, so it is refused, and so is 0.
  if (length == 0 || length > d_->in.capacity()) return ecBadArgument;
  Trigger t{Trigger::Length};
  t.handle = d_->newTriggerHandle();
  t.length = length;
  d_->triggers.push_back(t);
  return t.handle;
}

int TQvxDispatcher::AddTimerTrigger() {
  std::lock_guard lock(d_->m);
  if (d_->triggers.size() >= kMaxTriggers) return ecNoMoreTriggers;
  Trigger t{Trigger::Timer};
  t.handle = d_->newTriggerHandle();
  d_->triggers.push_back(t);
  return t.handle;
}

int TQvxDispatcher::AddStatusTrigger(TStatusTrigger kind) {
  std::lock_guard lock(d_->m);
  if (d_->triggers.size() >= kMaxTriggers) return ecNoMoreTriggers;
  if (kind != stModem && kind != stOutBuffFree && kind != stOutBuffUsed) return ecBadArgument;
  Trigger t{Trigger::Status};
  t.handle = d_->newTriggerHandle();
  t.status = kind;
  d_->triggers.push_back(t);
  return t.handle;
}

int TQvxDispatcher::SetTimerTrigger(int handle, std::int64_t ticks, bool activate) {
  {
    std::lock_guard lock(d_->m);
    Trigger* t = d_->findTrigger(handle);
    if (!t || t->kind != Trigger::Timer) return ecBadTriggerHandle;
    t->active = activate;
    // Negative ticks count as 0, which makes the trigger due at once. Arming again moves the due
    // time.
    t->dueMs = millisecondClock() + std::max<std::int64_t>(ticks, 0) * kTickMs;
  }
  // A caller on the dispatcher thread is the thread itself, so only other threads wake it.
  if (activate && !InDispatcherThread()) d_->wake();
  return 0;
}

int TQvxDispatcher::SetStatusTrigger(int handle, std::size_t value, bool activate) {
  {
    std::lock_guard lock(d_->m);
    Trigger* t = d_->findTrigger(handle);
    if (!t || t->kind != Trigger::Status) return ecBadTriggerHandle;
    t->active = activate;
    t->value = value;
    // A modem trigger compares against the lines as they were when it was armed.
    if (t->status == stModem) t->modemBase = d_->modemLines();
  }
  if (activate && !InDispatcherThread()) d_->wake();
  return 0;
}

int TQvxDispatcher::RemoveTrigger(int handle) {
  std::lock_guard lock(d_->m);
  auto& ts = d_->triggers;
  for (auto it = ts.begin(); it != ts.end(); ++it)
    if (it->handle == handle) {
      ts.erase(it);
      return 0;
    }
  // An unknown handle changes nothing.
  return ecBadTriggerHandle;
}

// --- handlers ---------------------------------------------------------------

void TQvxDispatcher::RegisterEventTriggerHandler(TTriggerHandler handler) {
  std::lock_guard lock(d_->m);
  // Null handlers are ignored. The same handler can be added more than once, and each
  // DeregisterEventTriggerHandler call removes one entry.
  if (handler) d_->handlers.push_back(handler);
}

void TQvxDispatcher::DeregisterEventTriggerHandler(TTriggerHandler handler) {
  std::lock_guard lock(d_->m);
  auto& hs = d_->handlers;
  for (auto it = hs.begin(); it != hs.end(); ++it)
    if (*it == handler) {
      hs.erase(it);
      return;
    }
}

bool TQvxDispatcher::SetEventBusy(bool busy) {
  bool old;
  {
    // From another thread, setting the flag also waits for a handler call
    // in progress, so none runs once this returns.
    std::unique_lock lock(d_->m);
    old = d_->eventBusy.exchange(busy);
    if (busy && !InDispatcherThread()) d_->deliveryDone.wait(lock, [&] { return !d_->delivering; });
  }
  // Clearing the flag from another thread wakes the thread, so events held back meanwhile get
  // delivered.
  if (old && !busy && !InDispatcherThread()) d_->wake();
  return old;
}

bool TQvxDispatcher::EventBusy() const { return d_->eventBusy; }

// --- state ------------------------------------------------------------------

TDispatcherCounters TQvxDispatcher::Counters() const {
  std::lock_guard lock(d_->m);
  return d_->counters;
}

bool TQvxDispatcher::InDispatcherThread() const { return std::this_thread::get_id() == d_->threadId; }

// Read without the lock, so the answer may already be stale when the caller acts on it.
bool TQvxDispatcher::DeviceOk() const { return d_->deviceOk; }

}  // namespace qvx
