/*
 * Channel keeps a nonblocking descriptor with a queue of received bytes. fill polls in slices of
 * at most 50 ms, throws ModemStopped as soon as the shared stop flag is set, and moves whatever is
 * readable into the queue; getByte serves from that queue. write retries until every byte is out
 * or a hard error occurs. waitEither reports which of two channels has data first (1 or 2, 0 on
 * timeout). openRawDevice opens a device with no controlling terminal and puts it in raw mode.
 */
#include "class2modem/Channel.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "pty/PseudoTerminal.h"

namespace qvx::test {

namespace {
// Waits are cut into short slices so a shutdown is noticed quickly.
constexpr int kSliceMs = 50;

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void Channel::readReady() {
  std::uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    // On a nonblocking descriptor an empty device gives -1 with EAGAIN, and a closed one gives 0;
    // either case ends the drain.
    if (n <= 0) return;
    pending_.insert(pending_.end(), buf, buf + n);
  }
}

bool Channel::fill(int timeoutMs) {
  const std::int64_t end = nowMs() + timeoutMs;
  for (;;) {
    if (stop_ && stop_->load()) throw ModemStopped{};
    const std::int64_t left = end - nowMs();
    pollfd p{fd_, POLLIN, 0};
    // The slice is min(left, 50) and never negative: with 120 ms left it waits 50, with 30 left it
    // waits 30, with -5 left it waits 0.
    const int r = poll(&p, 1, int(left < kSliceMs ? (left < 0 ? 0 : left) : kSliceMs));
    if (r > 0 && (p.revents & POLLIN)) {
      const size_t before = pending_.size();
      readReady();
      if (pending_.size() > before) return true;
    }
    // A pty whose other side is closed reports POLLHUP: wait as for no data.
    if (r > 0 && !(p.revents & POLLIN)) usleep(10'000);
    if (nowMs() >= end) return false;
  }
}

int Channel::getByte(int timeoutMs) {
  // Returns -1 only when the queue is empty and nothing arrived within the timeout.
  if (pending_.empty() && !fill(timeoutMs)) return -1;
  const int b = pending_.front();
  pending_.pop_front();
  return b;
}

void Channel::write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (stop_ && stop_->load()) throw ModemStopped{};
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;  // nobody listens
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, kSliceMs);
  }
}

// Clearing before and after the read drops both the bytes already queued and those waiting in the
// device.
void Channel::discard() {
  pending_.clear();
  readReady();
  pending_.clear();
}

int waitEither(Channel& a, Channel& b, int timeoutMs) {
  // Bytes already queued count as ready without any poll, and channel a wins a tie.
  if (!a.pending().empty()) return 1;
  if (!b.pending().empty()) return 2;
  const std::int64_t end = nowMs() + timeoutMs;
  for (;;) {
    if (a.fill(0)) return 1;
    if (b.fill(0)) return 2;
    const std::int64_t left = end - nowMs();
    if (left <= 0) return 0;
    pollfd p[2] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
    const int r = poll(p, 2, int(left < kSliceMs ? left : kSliceMs));
    if (r > 0 && !((p[0].revents | p[1].revents) & POLLIN)) usleep(10'000);
  }
}

int openRawDevice(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  makeRaw(fd);
  return fd;
}

}  // namespace qvx::test
