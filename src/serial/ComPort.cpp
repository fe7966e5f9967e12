/*
 * Opens and closes the device behind TQvxComPort's properties. SetOpen(true) checks the settings
 * and takes the device's PortLock. It then opens the device non-blocking, saves its termios,
 * applies the line settings and raises DTR and RTS. Finally it hands the descriptor and a
 * TPortConfig copied from the properties to a new TQvxDispatcher, which owns the descriptor from
 * then on. Closing destroys the dispatcher before the lock, so the device is closed while the lock
 * is still held. Baud and logging changes reach an open dispatcher at once; every other property
 * only matters at the next open.
 */
#include "serial/ComPort.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <utility>
#include <unistd.h>

#include "common/PortDevices.h"
#include "serial/PortLock.h"

namespace qvx {

namespace {

// Closes a descriptor unless released: keeps the error paths of Open short.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

}  // namespace

TQvxComPort::TQvxComPort() = default;

// On the dispatcher thread the port is left alone, because SetOpen(false) throws there and an
// exception leaving a destructor terminates the program.
TQvxComPort::~TQvxComPort() {
  // A handler may not destroy its own port; everywhere else this closes it.
  if (dispatcher_ && !dispatcher_->InDispatcherThread()) SetOpen(false);
}

int TQvxComPort::Baud() const { return dispatcher_ ? dispatcher_->Baud() : line_.Baud; }

void TQvxComPort::SetBaud(int baud) {
  if (dispatcher_) {
    // A code below -1000 from ChangeBaud passes through unchanged; any other nonzero result
    // becomes ecBaudRate, and the property then keeps its old value.
    if (int rc = dispatcher_->ChangeBaud(baud)) throw ESerialError(rc < -1000 ? rc : ecBaudRate, DeviceName());
  }
  line_.Baud = baud;
}

void TQvxComPort::SetLogging(bool on) {
  logging_ = on;
  if (dispatcher_) dispatcher_->SetLogging(on);
}

std::string TQvxComPort::DeviceName() const { return device_.empty() ? portDevice(comNumber_) : device_; }

void TQvxComPort::SetOpen(bool open) {
  if (!open) {
    if (!dispatcher_) return;
    if (dispatcher_->InDispatcherThread()) throw std::logic_error("a port cannot be closed from its own handler");
    // The dispatcher goes first: its destructor drains the output and closes the descriptor before
    // the device lock is released.
    dispatcher_.reset();
    lock_.reset();
    return;
  }
  if (dispatcher_) return;
  if (comNumber_ < 1 && device_.empty()) throw ESerialError(ecNoPortSelected);
  std::string device = DeviceName();
  if (int rc = validateLineSettings(line_)) throw ESerialError(rc, device);
  // Empty buffers are refused here with the same code the dispatcher raises for them.
  if (inSize_ == 0 || outSize_ == 0) throw ESerialError(ecMemory, device);

  // The lock is taken before the device opens; if a later step throws, the unique_ptr and FdGuard
  // undo both.
  auto lock = std::make_unique<PortLock>(device);
  FdGuard fd{::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.fd < 0) throwOpenFailure(errno, device);
  ::termios saved{};
  // These saved settings are what the dispatcher restores when it closes.
  if (tcgetattr(fd.fd, &saved) != 0) throwOpenFailure(errno, device);
  // Another program that takes advisory locks on the device itself.
  if (flock(fd.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) throw ESerialError(ecHardware, device);
  bool rtsCts = (hwFlow_ & (hwfUseRTS | hwfRequireCTS)) != 0;
  // The result is 0, a code below -1000 that is raised as it is, or a negated errno that becomes a
  // system failure.
  if (int rc = applyLineSettings(fd.fd, line_, rtsCts)) {
    if (rc < -1000) throw ESerialError(rc, device);
    throwOpenFailure(-rc, device);
  }
  // Open with DTR and RTS on, as a modem expects.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd.fd, TIOCMBIS, &lines);

  TPortConfig config;
  config.Line = line_;
  config.InSize = inSize_;
  config.OutSize = outSize_;
  config.HWFlowOptions = hwFlow_;
  config.SWFlowOptions = swFlow_;
  config.BufferFull = bufferFull_;
  config.BufferResume = bufferResume_;
  config.Logging = logging_;
  dispatcher_ = std::make_unique<TQvxDispatcher>(fd.fd, device, config, saved);
  // The guard is released only after the constructor returned, so a throwing constructor still
  // leaves the descriptor to be closed by the guard.
  fd.release();
  lock_ = std::move(lock);
}

TQvxDispatcher& TQvxComPort::Dispatcher() {
  if (!dispatcher_) {
    if (!autoOpen_) throw ESerialError(ecNotOpen, DeviceName());
    // A closed port with AutoOpen on opens here, and opening can raise any of SetOpen's errors.
    SetOpen(true);
  }
  return *dispatcher_;
}

int TQvxComPort::PutString(std::string_view text) { return Dispatcher().PutString(text); }

bool TQvxComPort::WaitForString(std::string_view text, int ticks, bool ignoreCase) {
  return Dispatcher().WaitForString(text, ticks, ignoreCase);
}

}  // namespace qvx
