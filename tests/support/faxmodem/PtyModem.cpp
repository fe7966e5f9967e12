#include "faxmodem/PtyModem.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
#include <spandsp.h>

namespace qvx::test {

struct PtyModem::Impl {
  t31_state_t* t31 = nullptr;
  std::deque<unsigned char> out;   // modem to program, not yet written
  std::vector<int> events;         // call events to deliver at the next tick
  std::vector<int> controls;       // modem control requests to pass to the line
  bool offHook = false;
};

PtyModem::PtyModem(const std::string& linkPath)
    : impl_(std::make_unique<Impl>()), pty_(linkPath), master_(pty_.masterFd()) {
  impl_->t31 = t31_init(nullptr, reinterpret_cast<at_tx_handler_t*>(&PtyModem::atTx), this,
                        reinterpret_cast<t31_modem_control_handler_t*>(&PtyModem::control), this,
                        nullptr, nullptr);
  if (impl_->t31 == nullptr) throw std::runtime_error("cannot start the T.31 modem");
  t31_set_transmit_on_idle(impl_->t31, 1);
  if (std::getenv("QVX_FAXMODEM_LOG") != nullptr) {
    logging_state_t* log = t31_get_logging_state(impl_->t31);
    span_log_set_level(log, SPAN_LOG_SHOW_SEVERITY | SPAN_LOG_SHOW_PROTOCOL | SPAN_LOG_SHOW_TAG | SPAN_LOG_FLOW);
    span_log_set_tag(log, "T.31");
  }
}

PtyModem::~PtyModem() {
  if (impl_->t31) t31_free(impl_->t31);
}

int PtyModem::atTx(void*, void* user, const unsigned char* buf, unsigned long len) {
  auto* self = static_cast<PtyModem*>(user);
  self->impl_->out.insert(self->impl_->out.end(), buf, buf + len);
  self->flushOutput();
  return int(len);
}

int PtyModem::control(void*, void* user, int op, const char*) {
  auto* self = static_cast<PtyModem*>(user);
  // The line is told at the next tick, outside the interpreter.
  switch (op) {
    case AT_MODEM_CONTROL_CALL:
    case AT_MODEM_CONTROL_ANSWER:
    case AT_MODEM_CONTROL_HANGUP:
    case AT_MODEM_CONTROL_ONHOOK:
      self->impl_->controls.push_back(op);
      break;
    case AT_MODEM_CONTROL_OFFHOOK:
      self->impl_->offHook = true;
      break;
    default:
      break;
  }
  return 0;
}

void PtyModem::queueEvent(int event) { impl_->events.push_back(event); }

void PtyModem::flushOutput() {
  auto& out = impl_->out;
  while (!out.empty()) {
    unsigned char chunk[1024];
    size_t n = 0;
    for (auto it = out.begin(); it != out.end() && n < sizeof chunk; ++it) chunk[n++] = *it;
    const ssize_t written = write(master_, chunk, n);
    if (written <= 0) return;  // the program is not reading; try again later
    out.erase(out.begin(), out.begin() + written);
  }
}

namespace {
// The modem takes bytes unless its transmit buffer is full; commands are
// always read (the hold flag can stay set once page data has ended).
bool accepting(t31_state_t* t31) {
  const int mode = t31->at_state.at_rx_mode;
  return !t31->tx.holding || mode == AT_MODE_ONHOOK_COMMAND || mode == AT_MODE_OFFHOOK_COMMAND;
}
}  // namespace

short PtyModem::pollEvents() const {
  short events = 0;
  if (accepting(impl_->t31)) events |= POLLIN;
  if (!impl_->out.empty()) events |= POLLOUT;
  return events;
}

void PtyModem::service(short revents) {
  if (revents & POLLOUT) flushOutput();
  if ((revents & POLLIN) || revents == 0) {
    char buf[1024];
    while (accepting(impl_->t31)) {
      // Take no more than the modem's buffer can hold, so flow control works.
      const ssize_t n = read(master_, buf, 256);
      if (n <= 0) break;
      t31_at_rx(impl_->t31, buf, int(n));
    }
  }
  if (revents != 0) return;
  // Once per tick: deliver call events and pass control requests on.
  auto controls = std::move(impl_->controls);
  impl_->controls.clear();
  for (int op : controls) {
    switch (op) {
      case AT_MODEM_CONTROL_CALL:
        line->dial(*this);
        break;
      case AT_MODEM_CONTROL_ANSWER:
        line->answer(*this);
        queueEvent(AT_CALL_EVENT_ANSWERED);
        break;
      default:
        impl_->offHook = false;
        line->hangUp(*this);
        break;
    }
  }
  auto events = std::move(impl_->events);
  impl_->events.clear();
  for (int e : events) t31_call_event(impl_->t31, e);
  flushOutput();
}

void PtyModem::transmit(std::int16_t* amp, int n) {
  const int got = t31_tx(impl_->t31, amp, n);
  if (got < n) std::memset(amp + got, 0, sizeof(std::int16_t) * size_t(n - got));
}

void PtyModem::receive(std::int16_t* amp, int n) { t31_rx(impl_->t31, amp, n); }

void PtyModem::incomingCall() { queueEvent(AT_CALL_EVENT_ALERTING); }
void PtyModem::callAnswered() { queueEvent(AT_CALL_EVENT_CONNECTED); }
void PtyModem::callBusy() { queueEvent(AT_CALL_EVENT_BUSY); }
void PtyModem::callNoAnswer() { queueEvent(AT_CALL_EVENT_NO_ANSWER); }
void PtyModem::lineDropped() { queueEvent(AT_CALL_EVENT_HANGUP); }

}  // namespace qvx::test
