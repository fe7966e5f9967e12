// Serial traffic through the dispatcher beside a reference: a bare poll/read
// loop on the same kind of pseudo-terminal. Both move the same bytes both
// ways and check every one. "Unpaced" pushes ten minutes of a 19200 bps line
// (1,152,000 bytes each way) as fast as the pseudo-terminal goes; "Paced"
// runs a real 19200 bps line for a few seconds. The CPU column is the whole
// process (simulator thread included); cpu_share is CPU time / wall time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "common/PortDevices.h"
#include "common/Ticks.h"
#include "modemsim/ModemSim.h"
#include "serial/ComPort.h"

namespace {

using qvx::test::ModemSim;
// 19200 bps at ten line bits per byte is 1920 bytes a second; times 600 s, that gives 1,152,000.
constexpr std::size_t kTenMinutes = 19200 / 10 * 600;
// Paced runs move 1920 * 5 = 9600 bytes each way.
constexpr int kPacedSeconds = 5;

// % binds tighter than ^, so this is (i % 251) ^ ((i / 251) % 7): i = 0 gives 0 and i = 251 gives
// 0 ^ 1 = 1; the sequence repeats only every 1757 bytes.
std::uint8_t patternByte(std::size_t i) { return static_cast<std::uint8_t>(i % 251 ^ (i / 251) % 7); }

// Compares a byte stream against the pattern from position 0; next is also the number of bytes
// that have arrived.
struct Checker {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> errors{0};
  void check(const std::uint8_t* b, std::size_t n) {
    // next is read once and stored after the loop, so a Checker takes one caller at a time; other
    // threads only read it.
    std::size_t at = next;
    // Mismatches are counted; checking never stops on one.
    for (std::size_t i = 0; i < n; ++i) errors += b[i] != patternByte(at + i);
    next = at + n;
  }
};

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // User plus system time of every thread in the process.
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string patternBlock(std::size_t from, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(patternByte(from + i));
  return s;
}

// drain gets no user pointer, so its Checker is global; DispatcherSide resets it for each run.
Checker portSide;
void drain(unsigned msg, unsigned, std::int32_t lParam) {
  if (msg != qvx::tmTriggerAvail) return;
  // The dispatcher handle is the top 16 bits of lParam, taken after the conversion to unsigned.
  auto* d = qvx::TQvxDispatcher::FromHandle(static_cast<std::uint32_t>(lParam) >> 16);
  std::uint8_t buf[4096];
  while (std::size_t n = d->GetBlock(buf, sizeof buf)) portSide.check(buf, n);
}

// Sends `total` bytes each way; paced: `bytesPerTick` every 100 ms.
template <class Side>
void runTraffic(benchmark::State& state, std::size_t total, int bps) {
  // Each iteration builds a fresh simulator and side, so no state carries over between runs.
  for (auto _ : state) {
    ModemSim sim;
    Checker simSide;
    sim.setKeepLog(false);
    sim.setLineRate(bps);
    sim.setRawHandler([&](const std::uint8_t* b, std::size_t n) { simSide.check(b, n); });
    Side side(sim.devicePath());
    double cpu0 = processCpuSeconds();
    std::int64_t wall0 = qvx::millisecondClock();
    // The whole simulator-to-side direction is queued at once; only the other direction is fed by
    // the loop.
    sim.send(patternBlock(0, total));
    std::size_t sent = 0;
    // Runs until everything is sent and both checkers have seen every byte.
    while (sent < total || side.received() < total || simSide.next < total) {
      std::size_t allowed = total;
      // Paced: bps / 10 bytes a second is ms * bps / 10000; after 1000 ms at 19200 bps this allows
      // 1921 bytes, and the +1 lets one byte out at once.
      if (bps) allowed = std::min<std::int64_t>(total, (qvx::millisecondClock() - wall0) * bps / 10000 + 1);
      // At most 4096 bytes per put, and never more than the allowance left.
      std::size_t n = std::min<std::size_t>(allowed - std::min(allowed, sent), 4096);
      n = side.put(sent, n);
      sent += n;
      // When nothing was accepted, a paced run waits 20 ms; an unpaced one tries again at once.
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(bps ? 20 : 0));
      // Two minutes without finishing ends the benchmark with an exception.
      if (qvx::millisecondClock() - wall0 > 120000) throw std::runtime_error("traffic stalled");
    }
    double cpu = processCpuSeconds() - cpu0;
    double wall = (qvx::millisecondClock() - wall0) / 1000.0;
    // For example, 0.5 CPU seconds over 5 s of wall time gives 0.1.
    state.counters["cpu_share"] = cpu / wall;
    state.counters["bytes_each_way"] = static_cast<double>(total);
    state.counters["errors"] = static_cast<double>(side.errors() + simSide.errors);
    if (side.errors() || simSide.errors) state.SkipWithError("bytes lost or reordered");
  }
}

// The dispatcher: a TQvxComPort with a length-trigger handler.
struct DispatcherSide {
  explicit DispatcherSide(const std::string& device) {
    // Port number 1 is mapped to the simulator's device before the port opens.
    qvx::setPortDevices({{1, device}});
    port.SetComNumber(1);
    // Buffer sizes are set before SetOpen.
    port.SetInSize(8192);
    port.SetOutSize(8192);
    port.SetOpen(true);
    // Resets the global checker that drain uses.
    portSide.next = 0;
    portSide.errors = 0;
    // A trigger length of 1 with drain as the handler: drain reads out the incoming bytes.
    port.Dispatcher().AddDataTriggerLen(1);
    port.Dispatcher().RegisterEventTriggerHandler(drain);
  }
  std::size_t put(std::size_t from, std::size_t n) {
    // Never offers more than the output buffer has free; a nonzero PutString result counts as
    // nothing sent, and the loop retries from the same position.
    n = std::min(n, port.Dispatcher().OutBuffFree());
    if (n && port.Dispatcher().PutString(patternBlock(from, n)) != 0) return 0;
    return n;
  }
  std::size_t received() const { return portSide.next; }
  std::size_t errors() const { return portSide.errors; }
  qvx::TQvxComPort port;
};

// The reference: the bare descriptor, a reader thread in a poll/read loop,
// writes straight from the caller.
struct ReferenceSide {
  explicit ReferenceSide(const std::string& device) {
    // Non-blocking, so a full pseudo-terminal makes write return short or fail instead of waiting.
    fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode, so bytes pass through without line editing or translation.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    reader = std::thread([this] {
      std::uint8_t buf[4096];
      while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms timeout lets the thread see stop within about that time.
        if (poll(&p, 1, 50) > 0)
          if (ssize_t n = read(fd, buf, sizeof buf); n > 0) checker.check(buf, static_cast<std::size_t>(n));
      }
    });
  }
  // The reader is joined before the descriptor is closed.
  ~ReferenceSide() {
    stop = true;
    reader.join();
    close(fd);
  }
  std::size_t put(std::size_t from, std::size_t n) {
    if (n == 0) return 0;
    std::string block = patternBlock(from, n);
    // A failed write, such as on a full buffer, reports 0, and the caller sends the same bytes
    // again.
    ssize_t w = write(fd, block.data(), block.size());
    return w > 0 ? static_cast<std::size_t>(w) : 0;
  }
  std::size_t received() const { return checker.next; }
  std::size_t errors() const { return checker.errors; }
  int fd;
  std::atomic<bool> stop{false};
  Checker checker;
  std::thread reader;
};

void BM_DispatcherUnpaced(benchmark::State& s) { runTraffic<DispatcherSide>(s, kTenMinutes, 0); }
void BM_ReferenceUnpaced(benchmark::State& s) { runTraffic<ReferenceSide>(s, kTenMinutes, 0); }
// Paced runs move 1920 bytes a second for kPacedSeconds.
void BM_DispatcherPaced19200(benchmark::State& s) { runTraffic<DispatcherSide>(s, 1920 * kPacedSeconds, 19200); }
void BM_ReferencePaced19200(benchmark::State& s) { runTraffic<ReferenceSide>(s, 1920 * kPacedSeconds, 19200); }

// Three fixed iterations for unpaced runs and one for paced runs; MeasureProcessCPUTime makes the
// CPU column cover every thread.
BENCHMARK(BM_DispatcherUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ReferenceUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_DispatcherPaced19200)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(BM_ReferencePaced19200)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
