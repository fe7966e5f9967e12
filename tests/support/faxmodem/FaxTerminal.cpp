/*
 * Runs a spandsp fax_state_t as one end of a SimLine. startSession builds a fresh T.30 session
 * from the options. transmit and receive pass each tick's samples through fax_tx and fax_rx, and
 * the phase D and E callbacks record progress into result_ under mutex_. endSession frees the
 * session and fills in a result if phase E never came. A drop is a deadline set in phaseD and
 * checked in transmit, which then cuts the line's audio.
 */
#include "faxmodem/FaxTerminal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
#include <spandsp.h>

namespace qvx::test {

namespace {
// A steady clock keeps drop deadlines and waits unaffected by wall-clock changes.
std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// fax is null between sessions; transmit then sends silence and receive ignores the audio.
struct FaxTerminal::Impl {
  fax_state_t* fax = nullptr;
  bool calling = false;
};

FaxTerminal::FaxTerminal(FaxTerminalOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

FaxTerminal::~FaxTerminal() { endSession(); }

void FaxTerminal::startSession(bool calling) {
  // The previous session is closed first; its result is then cleared at the end of this function.
  endSession();
  impl_->fax = fax_init(nullptr, calling ? 1 : 0);
  if (impl_->fax == nullptr) throw std::runtime_error("cannot start the fax terminal");
  impl_->calling = calling;
  // With transmit on idle, fax_tx keeps filling buffers with silence when it has nothing to send.
  fax_set_transmit_on_idle(impl_->fax, 1);
  t30_state_t* t30 = fax_get_t30_state(impl_->fax);
  if (std::getenv("QVX_FAXMODEM_LOG") != nullptr) {
    const int level = SPAN_LOG_SHOW_SEVERITY | SPAN_LOG_SHOW_PROTOCOL | SPAN_LOG_SHOW_TAG | SPAN_LOG_FLOW;
    span_log_set_level(t30_get_logging_state(t30), level);
    span_log_set_tag(t30_get_logging_state(t30), "T.30");
    span_log_set_level(fax_get_logging_state(impl_->fax), level);
    span_log_set_tag(fax_get_logging_state(impl_->fax), "FAX");
  }
  t30_set_tx_ident(t30, options_.ident.c_str());
  // V.27ter is always offered; ECM is off and only 1-D compression is allowed, so pages travel as
  // plain T.4 MH.
  int modems = T30_SUPPORT_V27TER;
  if (options_.v29) modems |= T30_SUPPORT_V29;
  if (options_.v17) modems |= T30_SUPPORT_V17;
  t30_set_supported_modems(t30, modems);
  t30_set_ecm_capability(t30, 0);
  t30_set_supported_compressions(t30, T30_SUPPORT_T4_1D_COMPRESSION);
  t30_set_supported_resolutions(t30, T30_SUPPORT_STANDARD_RESOLUTION | T30_SUPPORT_FINE_RESOLUTION);
  t30_set_supported_image_sizes(t30, T30_SUPPORT_215MM_WIDTH | T30_SUPPORT_255MM_WIDTH |
                                         T30_SUPPORT_US_LETTER_LENGTH | T30_SUPPORT_US_LEGAL_LENGTH |
                                         T30_SUPPORT_UNLIMITED_LENGTH | T30_SUPPORT_A4_LENGTH |
                                         T30_SUPPORT_B4_LENGTH);
  if (calling) {
    t30_set_tx_file(t30, options_.sendTiff.c_str(), -1, -1);
  } else if (!options_.receiveTiff.empty()) {
    t30_set_rx_file(t30, options_.receiveTiff.c_str(), -1);
  }
  // The user pointer is this, so the static callbacks can reach the terminal.
  t30_set_phase_e_handler(t30, reinterpret_cast<t30_phase_e_handler_t*>(&FaxTerminal::phaseE), this);
  t30_set_phase_d_handler(t30, reinterpret_cast<t30_phase_d_handler_t*>(&FaxTerminal::phaseD), this);
  // The reset is done under the lock because result() and waitFinished read from other threads.
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = FaxTerminalResult{};
  pagesConfirmed_ = 0;
  dropAtMs_ = -1;
}

void FaxTerminal::endSession() {
  if (impl_->fax != nullptr) {
    // Closing the session writes out what the T.30 side holds (the TIFF file).
    t30_state_t* t30 = fax_get_t30_state(impl_->fax);
    t30_terminate(t30);
    {
      // A call that ends before phase E is reported here.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!result_.finished) {
        t30_stats_t stats{};
        t30_get_transfer_statistics(t30, &stats);
        result_.finished = true;
        // Without phase E an OK status still means the call did not end properly, so it is
        // reported as a dropped call; any other status is kept.
        result_.completionCode = stats.current_status == T30_ERR_OK ? T30_ERR_CALLDROPPED : stats.current_status;
        result_.completionText = t30_completion_code_to_str(result_.completionCode);
        result_.pagesTransferred = impl_->calling ? stats.pages_tx : stats.pages_rx;
      }
    }
    // Statistics are read above, before the state is freed.
    fax_free(impl_->fax);
    impl_->fax = nullptr;
  }
}

// Records the outcome once. bitRate and remoteIdent are only set here and in phaseD, so a session
// ended by endSession keeps an empty remoteIdent.
void FaxTerminal::phaseE(void* t30, void* user, int code) {
  auto* self = static_cast<FaxTerminal*>(user);
  t30_stats_t stats{};
  t30_get_transfer_statistics(static_cast<t30_state_t*>(t30), &stats);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (self->result_.finished) return;  // closing a finished session reports again
  self->result_.finished = true;
  self->result_.completionCode = code;
  self->result_.completionText = t30_completion_code_to_str(code);
  self->result_.pagesTransferred = self->impl_->calling ? stats.pages_tx : stats.pages_rx;
  self->result_.bitRate = stats.bit_rate;
  const char* ident = t30_get_rx_ident(static_cast<t30_state_t*>(t30));
  self->result_.remoteIdent = ident ? ident : "";
}

// Runs after each confirmed page. With dropAfterPages 1 and dropDelayMs 500, the first page sets
// the deadline to now + 500 ms, and later pages leave it alone.
int FaxTerminal::phaseD(void* t30, void* user, int) {
  auto* self = static_cast<FaxTerminal*>(user);
  t30_stats_t stats{};
  t30_get_transfer_statistics(static_cast<t30_state_t*>(t30), &stats);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->pagesConfirmed_ = self->impl_->calling ? stats.pages_tx : stats.pages_rx;
  self->result_.pagesTransferred = self->pagesConfirmed_;
  self->result_.bitRate = stats.bit_rate;
  if (self->options_.dropAfterPages >= 0 && self->dropAtMs_ < 0 &&
      self->pagesConfirmed_ >= self->options_.dropAfterPages)
    self->dropAtMs_ = nowMs() + self->options_.dropDelayMs;
  return T30_ERR_OK;
}

void FaxTerminal::placeCall() {
  // Posted so the session is built and the dial made on the line thread; the session exists before
  // dialling so it is ready once the call is answered.
  line->post([this] {
    startSession(true);
    line->dial(*this);
  });
}

FaxTerminalResult FaxTerminal::result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

// Polls every 50 ms, with one last check after the deadline; a timeout of zero or less checks
// once.
bool FaxTerminal::waitFinished(int timeoutMs) const {
  const std::int64_t end = nowMs() + timeoutMs;
  while (nowMs() < end) {
    if (result().finished) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result().finished;
}

void FaxTerminal::transmit(std::int16_t* amp, int n) {
  int got = 0;
  if (impl_->fax != nullptr) got = fax_tx(impl_->fax, amp, n);
  // The rest is zero-filled so the line always gets n samples.
  if (got < n) std::memset(amp + got, 0, sizeof(std::int16_t) * size_t(n - got));
  bool drop = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    drop = dropAtMs_ >= 0 && nowMs() >= dropAtMs_;
  }
  if (drop) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Clearing the deadline makes the cut happen only once.
      dropAtMs_ = -1;
    }
    // The far end is gone: no more audio from it, none heard by it.
    line->cutAudio();
  }
}

void FaxTerminal::receive(std::int16_t* amp, int n) {
  if (impl_->fax != nullptr) fax_rx(impl_->fax, amp, n);
}

void FaxTerminal::incomingCall() {
  // A fax machine picks up on the first ring and answers as the called side.
  startSession(false);
  // answer runs inside the line's tick, so the call connects in the same tick as the first ring.
  line->answer(*this);
}

// Nothing to do: the calling session was already started by placeCall.
void FaxTerminal::callAnswered() {}

void FaxTerminal::lineDropped() {
  // The session ends with the call; its result stays readable.
  endSession();
}

}  // namespace qvx::test
