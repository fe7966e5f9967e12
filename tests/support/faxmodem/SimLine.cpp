/*
 * Runs the line on its own thread. run serves the stations' descriptors between 20 ms deadlines
 * and calls tick. tick runs posted functions, advances the ring and busy schedule, passes one
 * block of samples each way through the impairments and services each station with 0. Call state
 * lives in state_ and caller_ and is changed by dial, answer, hangUp and tick on the line thread.
 */
#include "faxmodem/SimLine.h"

#include <poll.h>
#include <time.h>

#include <cmath>
#include <cstring>

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
#include <spandsp.h>

namespace qvx::test {

namespace {
constexpr int kSamplesPerTick = 160;  // 20 ms at 8000 samples per second
constexpr std::int64_t kTickNs = 20'000'000;
// Rounds up to whole ticks: 500 ms gives 25, 30 ms gives 2.
constexpr std::int64_t ticksFor(int ms) { return (ms + 19) / 20; }

std::int64_t nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

struct SimLine::Noise {
  awgn_state_t* state = nullptr;
  ~Noise() {
    if (state) awgn_free(state);
  }
};

// Each station gets a pointer back to the line so it can dial, answer and hang up.
SimLine::SimLine(std::unique_ptr<Station> a, std::unique_ptr<Station> b)
    : a_(std::move(a)), b_(std::move(b)) {
  a_->line = this;
  b_->line = this;
}

// Joining here stops ticks before the members, the stations among them, are destroyed.
SimLine::~SimLine() { stop(); }

void SimLine::setImpairment(const LineImpairment& impairment) {
  impairment_ = impairment;
  // Converts dB of loss to a factor: 6 dB gives about 0.501.
  gain_ = std::pow(10.0, -impairment.attenuationDb / 20.0);
  noise_.reset();
  // The old generator is freed first; the default of -200 gives no noise.
  if (impairment.noiseDbm0 > -100.0) {
    noise_ = std::make_unique<Noise>();
    // A fixed seed gives the same noise on every run.
    noise_->state = awgn_init_dbm0(nullptr, 1234567, float(impairment.noiseDbm0));
  }
}

void SimLine::setCallPolicy(const CallPolicy& policy) { policy_ = policy; }

void SimLine::start() {
  // exchange makes a second start, or a stop on a stopped line, do nothing.
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { run(); });
}

void SimLine::stop() {
  if (!running_.exchange(false)) return;
  if (thread_.joinable()) thread_.join();
}

void SimLine::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void SimLine::dial(Station& caller) {
  if (state_ != State::Idle) {
    caller.callBusy();
    return;
  }
  ++callsSeen_;
  caller_ = &caller;
  // busyCalls below 0 makes every call busy. With busyCalls 2, calls 1 and 2 ring for 25 ticks and
  // then get busy, and call 3 rings normally.
  if (policy_.busyCalls < 0 || callsSeen_ <= policy_.busyCalls) {
    busyAtTick_ = tickCount_ + ticksFor(500);
    state_ = State::Ringing;
    return;
  }
  state_ = State::Ringing;
  ringsSent_ = 0;
  // A self-answering callee under neverAnswer gets no ring scheduled, so the call stays ringing
  // until someone hangs up.
  nextRingTick_ = policy_.neverAnswer && other(caller).answersByItself()
                      ? -1
                      : tickCount_ + ticksFor(policy_.firstRingMs);
}

void SimLine::answer(Station& callee) {
  // Only a ringing call can be answered, and only by the station that was dialled.
  if (state_ != State::Ringing || caller_ == nullptr || &callee == caller_) return;
  state_ = State::Connected;
  nextRingTick_ = -1;
  audioCut_ = false;
  caller_->callAnswered();
}

void SimLine::hangUp(Station& who) {
  if (state_ == State::Idle) return;
  const bool wasUp = state_ == State::Connected;
  const bool wasRinging = state_ == State::Ringing;
  Station* caller = caller_;
  state_ = State::Idle;
  caller_ = nullptr;
  nextRingTick_ = -1;
  busyAtTick_ = -1;
  audioCut_ = false;
  // The far side hears a drop when the call was up, or when the caller gives up while ringing; a
  // callee hanging up on a ringing call tells the caller nothing.
  if (wasUp || (wasRinging && caller == &who)) other(who).lineDropped();
}

void SimLine::cutAudio() { audioCut_ = true; }

// Scales, adds noise, clamps and rounds: 30000 with a gain of 2 gives 60000, clamped to 32767.
void SimLine::impair(std::int16_t* amp, int n) {
  for (int i = 0; i < n; ++i) {
    double v = amp[i] * gain_;
    if (noise_) v += awgn(noise_->state);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    amp[i] = std::int16_t(std::lround(v));
  }
}

void SimLine::tick() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    // Swapping under the lock lets posted functions run without it and post again for the next
    // tick.
    posted.swap(posted_);
  }
  for (auto& fn : posted) fn();

  if (state_ == State::Ringing && caller_ != nullptr) {
    Station& callee = other(*caller_);
    // A scheduled busy signal takes precedence over rings.
    if (busyAtTick_ >= 0 && tickCount_ >= busyAtTick_) {
      Station* caller = caller_;
      state_ = State::Idle;
      caller_ = nullptr;
      busyAtTick_ = -1;
      caller->callBusy();
    } else if (nextRingTick_ >= 0 && tickCount_ >= nextRingTick_) {
      // With maxRings 10, the due check after the tenth ring reports no answer, one interval after
      // the last ring.
      if (ringsSent_ >= policy_.maxRings) {
        Station* caller = caller_;
        state_ = State::Idle;
        caller_ = nullptr;
        nextRingTick_ = -1;
        caller->callNoAnswer();
      } else {
        ++ringsSent_;
        nextRingTick_ = tickCount_ + ticksFor(policy_.ringIntervalMs);
        if (!(policy_.neverAnswer && callee.answersByItself())) callee.incomingCall();
      }
    }
  }

  std::int16_t fromA[kSamplesPerTick], fromB[kSamplesPerTick];
  // Both stations transmit every tick so their modems keep running; without a connected, uncut
  // call both sides hear silence.
  a_->transmit(fromA, kSamplesPerTick);
  b_->transmit(fromB, kSamplesPerTick);
  if (state_ != State::Connected || audioCut_) {
    std::memset(fromA, 0, sizeof fromA);
    std::memset(fromB, 0, sizeof fromB);
  }
  // Impairments apply to silence too, so noise is heard while the line is idle.
  impair(fromA, kSamplesPerTick);
  impair(fromB, kSamplesPerTick);
  b_->receive(fromA, kSamplesPerTick);
  a_->receive(fromB, kSamplesPerTick);
  // The per-tick service(0) is when stations handle their queued call events.
  a_->service(0);
  b_->service(0);
  ++tickCount_;
}

void SimLine::run() {
  std::int64_t next = nowNs() + kTickNs;
  while (running_.load()) {
    // Serve the stations' descriptors until the next tick is due.
    for (;;) {
      const std::int64_t left = next - nowNs();
      if (left <= 0) break;
      pollfd fds[2];
      Station* owners[2];
      int count = 0;
      for (Station* s : {a_.get(), b_.get()}) {
        // Only stations with a descriptor and wanted events are polled; with none, poll just
        // sleeps.
        if (s->pollDescriptor() >= 0 && s->pollEvents() != 0) {
          fds[count] = {s->pollDescriptor(), s->pollEvents(), 0};
          owners[count++] = s;
        }
      }
      // Rounds up to whole milliseconds, so 0.3 ms left waits 1 ms instead of spinning with a zero
      // timeout.
      const int waitMs = int((left + 999'999) / 1'000'000);
      const int ready = poll(fds, nfds_t(count), waitMs);
      if (ready <= 0) continue;
      for (int i = 0; i < count; ++i)
        if (fds[i].revents != 0) owners[i]->service(fds[i].revents);
    }
    tick();
    // Advancing by a fixed step keeps ticks 20 ms apart on average even when one runs late.
    next += kTickNs;
    // After a long stall (a debugger, a loaded machine) do not race to catch up.
    if (nowNs() - next > 10 * kTickNs) next = nowNs() + kTickNs;
  }
}

}  // namespace qvx::test
