#pragma once
// A simulated telephone line carrying fax audio between two stations, paced
// in real time: every 20 ms each station produces 160 samples (8 kHz) that
// the other station receives, after the line's impairments. Call control
// (dial, ring, answer, busy, hang-up) travels over the same line object.
// Everything runs on one thread owned by the line.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvx::test {

class SimLine;

// Impairments applied to the audio in both directions.
struct LineImpairment {
  double attenuationDb = 0.0;   // loss applied to each sample
  double noiseDbm0 = -200.0;    // white noise level; below -100 means none
};

// One end of the line: a T.31 modem on a pseudo-terminal or a T.30 terminal.
class Station {
 public:
  virtual ~Station() = default;
  // Produces exactly n samples (silence when idle).
  virtual void transmit(std::int16_t* amp, int n) = 0;
  // Takes n received samples.
  virtual void receive(std::int16_t* amp, int n) = 0;
  // Descriptor to poll for input (-1: none) and the events wanted on it.
  virtual int pollDescriptor() const { return -1; }
  virtual short pollEvents() const { return 0; }
  // Called with the poll result, and once per 20 ms tick with 0.
  virtual void service(short revents) { (void)revents; }

  // Call control delivered by the line.
  virtual void incomingCall() {}     // the other station dials us: a ring
  // A station that answers by itself on the first ring (a fax machine)
  // rather than waiting for a command.
  virtual bool answersByItself() const { return false; }
  virtual void callAnswered() {}     // the station we dialled answered
  virtual void callBusy() {}         // the number is busy
  virtual void callNoAnswer() {}     // nobody answers
  virtual void lineDropped() {}      // the other station hung up or vanished

  SimLine* line = nullptr;
};

class SimLine {
 public:
  // How a station that is dialled responds to calls, in order of calls: the
  // first busyCalls calls get a busy signal, then calls are answered unless
  // neverAnswer is set.
  struct CallPolicy {
    int busyCalls = 0;
    bool neverAnswer = false;
    int firstRingMs = 1000;    // delay from dialling to the first ring
    int ringIntervalMs = 4000; // between rings
    int maxRings = 10;         // then the caller hears no answer
  };

  SimLine(std::unique_ptr<Station> a, std::unique_ptr<Station> b);
  ~SimLine();
  SimLine(const SimLine&) = delete;
  SimLine& operator=(const SimLine&) = delete;

  void setImpairment(const LineImpairment& impairment);
  void setCallPolicy(const CallPolicy& policy);

  // Starts and stops the real-time thread.
  void start();
  void stop();

  Station& a() { return *a_; }
  Station& b() { return *b_; }

  // Requests from stations (line thread only).
  void dial(Station& caller);
  void answer(Station& callee);
  void hangUp(Station& who);
  // Silences the line from now on until the current call is over: the far
  // end is gone without a word.
  void cutAudio();
  bool callUp() const { return state_ == State::Connected; }

  // Runs fn on the line thread at the next tick (thread safe).
  void post(std::function<void()> fn);

 private:
  enum class State { Idle, Ringing, Connected };
  void run();
  void tick();
  Station& other(Station& s) { return &s == a_.get() ? *b_ : *a_; }
  void impair(std::int16_t* amp, int n);

  std::unique_ptr<Station> a_, b_;
  LineImpairment impairment_;
  CallPolicy policy_;
  State state_ = State::Idle;
  Station* caller_ = nullptr;
  int callsSeen_ = 0;
  std::int64_t nextRingTick_ = -1;   // scheduled ring while ringing
  int ringsSent_ = 0;
  std::int64_t busyAtTick_ = -1;     // scheduled busy signal
  std::int64_t tickCount_ = 0;
  bool audioCut_ = false;
  struct Noise;
  std::unique_ptr<Noise> noise_;
  double gain_ = 1.0;

  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace qvx::test
