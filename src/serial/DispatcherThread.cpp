// The dispatcher's thread: waits on the device with a 50 ms time-out, reads
// input, writes output, and delivers trigger events to the handlers.
#include <cerrno>
#include <exception>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "common/ProcessSwitches.h"
#include "common/Ticks.h"
#include "serial/DispatcherCore.h"

namespace qvx {

namespace {
// Each pass through run() polls for at most this long, so with nothing pending the loop still
// wakes about twenty times a second.
constexpr int kPollMs = 50;
// Bounds how many events one dispatchEvents call delivers before control returns to run(), so a
// steady stream of firing triggers cannot starve reading and writing.
constexpr int kMaxEventsPerPass = 64;  // then the device is serviced again
}  // namespace

short TQvxDispatcher::Impl::pollEvents() const {
  short events = 0;
  // POLLIN is requested only while the reader can take bytes; asking for it with a paused reader
  // or a full ring would make poll return at once on every pass with nothing read.
  if (!readerPaused && in.free() > 0) events |= POLLIN;
  // A pending XON/XOFF byte needs POLLOUT even while output is held, because it is sent ahead of
  // the held data.
  if (flowByte || (!out.empty() && !outputHeld())) events |= POLLOUT;
  return events;
}

int TQvxDispatcher::Impl::pollTimeoutMs(std::int64_t now) const {
  std::int64_t timeout = kPollMs;
  // While eventBusy is set, dispatchEvents returns without delivering anything, so timer due times
  // are ignored and the wait stays at kPollMs; an expired timer would otherwise give a zero
  // time-out and a busy loop.
  if (!eventBusy)
    for (const Trigger& t : triggers)
      if (t.kind == Trigger::Timer && t.active) timeout = std::min(timeout, std::max<std::int64_t>(0, t.dueMs - now));
  return static_cast<int>(timeout);
}

void TQvxDispatcher::Impl::run() {
  while (!stop) {
    // The device slot keeps fd -1 while the device is lost, which poll skips, so only the wake
    // descriptor and the time-out end the wait.
    pollfd fds[2] = {{-1, 0, 0}, {wakeFd, POLLIN, 0}};
    int timeout;
    {
      std::lock_guard lock(m);
      if (deviceOk) fds[0] = {fd, pollEvents(), 0};
      timeout = pollTimeoutMs(millisecondClock());
    }
    int n = poll(fds, 2, timeout);
    // A poll failure other than EINTR ends the thread; both condition variables are signalled so
    // callers waiting for input or drained output see deviceOk false instead of waiting forever.
    if (n < 0 && errno != EINTR) {
      std::lock_guard lock(m);
      deviceOk = false;
      addEntry(dtError, errno, "poll failed; dispatcher stopped");
      inputArrived.notify_all();
      outputDrained.notify_all();
      break;
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      // Reads the pending wake-up so the next poll does not return at once.
      [[maybe_unused]] ssize_t r = read(wakeFd, &count, sizeof count);
    }
    {
      std::lock_guard lock(m);
      if (n == 0) ++counters.PollTimeouts;
      // After EINTR the revents are still the 0 they were initialised with, so serviceDevice only
      // writes pending output.
      if (deviceOk) serviceDevice(fds[0].revents, n == 0);
    }
    dispatchEvents();
  }
}

// Normally the device is serviced only when poll reported it, and read only
// when it reported input. With the serial polling switch on it is also
// serviced on a time-out, and read on every service.
void TQvxDispatcher::Impl::serviceDevice(short revents, bool timedOut) {
  bool polling = SerialPollingSwitch.load(std::memory_order_relaxed);
  if (revents == 0 && !(timedOut && polling)) {
    // Output queued by another thread and signalled through the wake descriptor is written here,
    // without waiting for poll to report POLLOUT.
    if (flowByte || (!out.empty() && !outputHeld())) writeOutput();
    return;
  }
  if ((revents & (POLLIN | POLLHUP | POLLERR)) || polling) readInput();
  if (deviceOk) writeOutput();
}

void TQvxDispatcher::Impl::readInput() {
  if (readerPaused) return;
  std::uint8_t chunk[4096];
  bool rtsDtrFlow = (hwFlow & (hwfUseRTS | hwfUseDTR)) != 0;
  while (true) {
    // With hardware flow control the reader stops exactly at the flow-off
    // level; the rest waits in the device (whose handshake stops the peer).
    std::size_t room = in.free();
    // With RTS or DTR flow, reading stops at hwFull instead of the ring's free space: hwFull 1000
    // with 900 used gives room 100.
    if (rtsDtrFlow) room = hwFull > in.used() ? hwFull - in.used() : 0;
    room = std::min(room, sizeof chunk);
    if (room == 0) return;
    ssize_t n = ::read(fd, chunk, room);
    ++counters.ReadCalls;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;
      deviceOk = false;
      addEntry(dtError, errno, "device lost on read");
      inputArrived.notify_all();
      outputDrained.notify_all();
      return;
    }
    // With VMIN and VTIME both 0 a read returns 0 when nothing is waiting, so 0 is not end of file
    // here.
    if (n == 0) return;  // raw mode without VMIN: nothing waiting
    counters.BytesRead += n;
    std::size_t added = 0;
    bool transmitFlow = swFlow == swfTransmit || swFlow == swfBoth;
    for (ssize_t i = 0; i < n; ++i) {
      std::uint8_t c = chunk[i];
      // Under transmit flow control XON and XOFF are taken out of the data and only set
      // xoffReceived, the last one read deciding. For A, XOFF, B the ring gets "AB", added is 2
      // and output is held.
      if (transmitFlow && (c == kXon || c == kXoff)) {
        xoffReceived = c == kXoff;
        continue;
      }
      // added never exceeds i, so compacting in place never overwrites a byte that has not been
      // examined yet.
      chunk[added++] = c;
    }
    in.push(chunk, added);
    if (logging) addEntry(dtDispatch, static_cast<std::int64_t>(added), "read");
    noteInput(added);
    // A read shorter than room means the device had nothing more waiting, so looping again would
    // only cost another read call.
    if (readerPaused || static_cast<std::size_t>(n) < room) return;
  }
}

void TQvxDispatcher::Impl::writeOutput() {
  // The flow byte goes out before any data; if it could not be written the function returns, so no
  // data overtakes it.
  if (flowByte) {
    ssize_t n = ::write(fd, &*flowByte, 1);
    if (n == 1) {
      if (logging) addEntry(dtDispatch, *flowByte, *flowByte == kXoff ? "XOFF sent" : "XON sent");
      flowByte.reset();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      deviceOk = false;
    }
    if (flowByte) return;
  }
  // Checked only after the flow byte so that XON/XOFF still reaches the peer while our own output
  // is held.
  if (outputHeld()) return;
  std::size_t written = 0;
  while (!out.empty()) {
    std::size_t len;
    // contiguous yields the run up to the ring's wrap point, so a full ring can take two writes; a
    // short write means the kernel buffer is full, and the loop stops.
    const std::uint8_t* bytes = out.contiguous(len);
    ssize_t n = ::write(fd, bytes, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        deviceOk = false;
        addEntry(dtError, errno, "device lost on write");
        inputArrived.notify_all();
      }
      break;
    }
    out.consume(n);
    written += n;
    if (static_cast<std::size_t>(n) < len) break;
  }
  if (written) {
    counters.BytesWritten += written;
    if (logging) addEntry(dtDispatch, static_cast<std::int64_t>(written), "write");
  }
  // Writers waiting for space or a drain are woken both on success and when the device was lost.
  if (out.empty() || !deviceOk) outputDrained.notify_all();
}

// Returns at most one event, the first ready trigger in table order. Timer and status triggers
// disarm when they fire; length triggers fire again only after new input.
std::optional<PendingEvent> TQvxDispatcher::Impl::nextEvent(std::int64_t now) {
  for (Trigger& t : triggers) {
    switch (t.kind) {
      case Trigger::Length:
        if (t.newData && in.used() >= t.length) {
          t.newData = false;
          // The low word carries the bytes now in the buffer, capped at 0xFFFF: with 70000
          // buffered it is 65535.
          return PendingEvent{tmTriggerAvail, t.handle, static_cast<unsigned>(std::min<std::size_t>(in.used(), 0xFFFF))};
        }
        break;
      case Trigger::Timer:
        if (t.active && now >= t.dueMs) {
          t.active = false;
          return PendingEvent{tmTriggerTimer, t.handle, 0};
        }
        break;
      case Trigger::Status: {
        if (!t.active) break;
        bool fire = false;
        switch (t.status) {
          case stOutBuffFree: fire = out.free() >= t.value; break;
          // Fires once bytes still queued, in the ring plus the kernel's output queue, fall to
          // t.value or below.
          case stOutBuffUsed: fire = out.used() + kernelOutQueue() <= t.value; break;
          // Fires when any line selected in t.value differs from its state when the trigger was
          // armed.
          case stModem: fire = ((modemLines() ^ t.modemBase) & t.value) != 0; break;
        }
        if (fire) {
          t.active = false;
          return PendingEvent{tmTriggerStatus, t.handle, static_cast<unsigned>(t.value & 0xFFFF)};
        }
        break;
      }
    }
  }
  return std::nullopt;
}

void TQvxDispatcher::Impl::dispatchEvents() {
  for (int i = 0; i < kMaxEventsPerPass && !stop; ++i) {
    PendingEvent event;
    std::vector<TTriggerHandler> calls;
    {
      std::lock_guard lock(m);
      if (eventBusy) return;
      std::optional<PendingEvent> next = nextEvent(millisecondClock());
      if (!next) return;
      event = *next;
      // The handler list is copied and m released before the calls, so a handler can call
      // dispatcher operations that take m; delivering lets other threads wait on deliveryDone
      // until the call ends.
      calls = handlers;
      delivering = true;
      ++counters.EventsDelivered;
      if (logging) addEntry(dtTrigger, event.handle, event.msg == tmTriggerAvail   ? "avail"
                                                     : event.msg == tmTriggerTimer ? "timer"
                                                                                   : "status");
    }
    // Dispatcher handle in the high 16 bits and the event's low word below: handle 3 with 10 bytes
    // buffered gives 0x0003000A.
    std::int32_t lParam = static_cast<std::int32_t>((static_cast<std::uint32_t>(handle) << 16) | (event.low & 0xFFFF));
    std::string failure;
    for (TTriggerHandler h : calls) {
      // An exception must not end the thread (and the program with it).
      try {
        h(event.msg, static_cast<unsigned>(event.handle) & 0xFFFF, lParam);
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown exception";
      }
    }
    std::lock_guard lock(m);
    // Every handler is still called after one raises; only the last failure text is logged.
    if (!failure.empty()) addEntry(dtError, event.handle, "handler raised: " + failure);
    delivering = false;
    deliveryDone.notify_all();
  }
}

}  // namespace qvx
