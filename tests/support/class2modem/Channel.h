#pragma once
// Byte channels of the test modem: the pseudo-terminal the program under
// test opens (the DTE side) and the device of the inner Class 1 modem. Reads
// go through a pending buffer, so bytes that arrive while the modem waits for
// something else are kept, never lost.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace qvx::test {

// Thrown out of any wait when the modem is being shut down.
struct ModemStopped {};

class Channel {
 public:
  Channel() = default;
  explicit Channel(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  void setFd(int fd) { fd_ = fd; }
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  std::deque<std::uint8_t>& pending() { return pending_; }
  // Reads what is ready into the pending buffer; false when nothing came
  // within timeoutMs.
  bool fill(int timeoutMs);
  // Next byte, or -1 after timeoutMs without one.
  int getByte(int timeoutMs);
  // Writes everything, waiting while the other side does not read.
  void write(std::string_view bytes);
  void write(std::uint8_t byte) { write(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }
  // Drops input that is waiting.
  void discard();

 private:
  void readReady();
  int fd_ = -1;
  const std::atomic<bool>* stop_ = nullptr;
  std::deque<std::uint8_t> pending_;
};

// Waits until either channel has input (it is read into its pending buffer).
// Returns 1 for a, 2 for b, 0 on timeout.
int waitEither(Channel& a, Channel& b, int timeoutMs);

// Opens a serial device (the inner modem's pty) raw and non-blocking.
int openRawDevice(const std::string& path);

}  // namespace qvx::test
