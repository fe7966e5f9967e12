// Sustained traffic through the dispatcher, and closing under load.
#include <gtest/gtest.h>

#include <atomic>

#include "modemsim/PortOnSim.h"
#include "common/Ticks.h"

namespace qvx::test {
namespace {

// Ten minutes of a 19200 bps line: 1920 bytes a second.
constexpr std::size_t kTenMinutes = 19200 / 10 * 600;

// Mixes the offset within each run of 251 bytes with the run number modulo 7, so both ends can
// regenerate the expected byte for any offset; % binds tighter than ^, so byte 300 is (300 % 251)
// ^ (1 % 7) = 49 ^ 1 = 48.
std::uint8_t patternByte(std::size_t i) { return static_cast<std::uint8_t>(i % 251 ^ (i / 251) % 7); }

// Checks that bytes arrive complete and in order.
struct SequenceChecker {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> errors{0};
  // Compares each byte with patternByte at its running offset and counts mismatches; next advances
  // by n even on mismatch, so a dropped or reordered chunk shifts every later comparison and shows
  // up in errors.
  void check(const std::uint8_t* bytes, std::size_t n) {
    std::size_t at = next;
    for (std::size_t i = 0; i < n; ++i)
      if (bytes[i] != patternByte(at + i)) ++errors;
    next = at + n;
  }
};

// Global because the dispatcher calls handlers through a plain function pointer that cannot
// capture; the first test resets it before registering the handler.
SequenceChecker portSide;

// Length-trigger handler: takes everything waiting, as the engine does.
void drainingHandler(unsigned msg, unsigned, std::int32_t lParam) {
  if (msg != tmTriggerAvail) return;
  // The high 16 bits of lParam carry the dispatcher handle.
  TQvxDispatcher* d = TQvxDispatcher::FromHandle(static_cast<std::uint32_t>(lParam) >> 16);
  std::uint8_t buf[4096];
  while (std::size_t n = d->GetBlock(buf, sizeof buf)) portSide.check(buf, n);
}

TEST(TrafficTest, TenMinutesAt19200BothWaysLoseAndReorderNothing) {
  PortOnSim p;
  SequenceChecker simSide;
  p.sim.setKeepLog(false);
  p.sim.setRawHandler([&](const std::uint8_t* b, std::size_t n) { simSide.check(b, n); });
  TQvxDispatcher& d = p.open();
  portSide.next = 0;
  portSide.errors = 0;
  d.AddDataTriggerLen(1);
  d.RegisterEventTriggerHandler(drainingHandler);

  // The simulator gets all 1,152,000 bytes (1920 times 600) in one call, while the port side
  // writes the same pattern in chunks below.
  std::string incoming(kTenMinutes, '\0');
  for (std::size_t i = 0; i < kTenMinutes; ++i) incoming[i] = static_cast<char>(patternByte(i));
  p.sim.send(incoming);

  std::size_t sent = 0;
  std::int64_t deadline = millisecondClock() + 60000;
  std::vector<std::uint8_t> block(4096);
  // Runs until both directions have delivered every byte or sixty seconds pass; the deadline keeps
  // a stall from hanging the test, and the checks below then report how far each side got.
  while ((sent < kTenMinutes || portSide.next < kTenMinutes || simSide.next < kTenMinutes) &&
         millisecondClock() < deadline) {
    // room is bounded by free output space, the 4096-byte block and what is left; of 1,152,000
    // bytes, 281 full blocks leave a final 1024.
    std::size_t room = std::min({d.OutBuffFree(), block.size(), kTenMinutes - sent});
    if (room == 0) {
      // With the output buffer full the loop yields rather than spinning until the dispatcher
      // drains some.
      d.Yield();
      continue;
    }
    for (std::size_t i = 0; i < room; ++i) block[i] = patternByte(sent + i);
    // PutBlock returns 0 on success; the ASSERT stops the test at the first refusal.
    ASSERT_EQ(d.PutBlock(block.data(), room), 0);
    sent += room;
  }
  EXPECT_EQ(portSide.next.load(), kTenMinutes);
  EXPECT_EQ(simSide.next.load(), kTenMinutes);
  EXPECT_EQ(portSide.errors.load(), 0u);
  EXPECT_EQ(simSide.errors.load(), 0u);
  TDispatcherCounters c = d.Counters();
  EXPECT_EQ(c.BytesRead, kTenMinutes);
  EXPECT_EQ(c.BytesWritten, kTenMinutes);
  d.DeregisterEventTriggerHandler(drainingHandler);
}

TEST(TrafficTest, ClosingWhileDataArrivesIsQuickAndClean) {
  PortOnSim p;
  p.sim.setKeepLog(false);
  p.sim.setRawHandler([](const std::uint8_t*, std::size_t) {});
  // The same PortOnSim is reopened three times, and each round closes with input still streaming
  // in and 3000 bytes queued to send.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    p.sim.send(std::string(200000, 'z'));
    TQvxDispatcher& d = p.open();
    d.AddDataTriggerLen(1);
    d.RegisterEventTriggerHandler(drainingHandler);
    // Closing starts only once more than 1000 of the 200000 bytes have been read, so data is still
    // in flight.
    ASSERT_TRUE(waitUntil([&] { return d.Counters().BytesRead > 1000; }));
    d.PutString(std::string(3000, 'o'));
    std::int64_t start = millisecondClock();
    p.port.SetOpen(false);
    EXPECT_LT(millisecondClock() - start, 1000);
    EXPECT_FALSE(p.port.Open());
  }
}

}  // namespace
}  // namespace qvx::test
