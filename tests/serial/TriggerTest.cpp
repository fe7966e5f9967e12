// Triggers and their handler calls on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "modemsim/PortOnSim.h"
#include "TempHome.h"
#include "common/ProcessSwitches.h"
#include "common/Ticks.h"

namespace qvx::test {
namespace {

// One handler call as the handlers saw it: the low half of wParam as trigger handle, the high half
// of lParam as dispatcher handle, the low half of lParam, and the arrival time in milliseconds.
struct Event {
  unsigned msg;
  int trigger;
  int dispatcher;
  unsigned low;
  std::int64_t timeMs;
};

// What the handlers below saw; found through data pointer slot 1, the way
// the fax engine finds its session record.
struct Recorder {
  // Handlers run on the dispatcher's thread while the test thread reads, so every access to events
  // goes through m.
  std::mutex m;
  std::vector<Event> events;
  // rearmHandle and rearmsLeft drive rearmingHandler; exchangeOk holds the result of
  // exchangingHandler.
  int rearmHandle = 0;
  int rearmsLeft = 0;
  bool exchangeOk = false;

  // Returns a copy taken under the lock, so the caller can inspect it while handlers keep
  // appending.
  std::vector<Event> snapshot() {
    std::lock_guard lock(m);
    return events;
  }
  std::size_t count(unsigned msg) {
    std::lock_guard lock(m);
    std::size_t n = 0;
    for (const Event& e : events) n += e.msg == msg;
    return n;
  }
};

// Gives null when the handle names no dispatcher, otherwise the pointer the fixture's SetUp stored
// in slot 1.
Recorder* recorderOf(std::int32_t lParam) {
  TQvxDispatcher* d = TQvxDispatcher::FromHandle(static_cast<std::uint32_t>(lParam) >> 16);
  return d ? static_cast<Recorder*>(d->GetDataPointer(1)) : nullptr;
}

void recordingHandler(unsigned msg, unsigned wParam, std::int32_t lParam) {
  Recorder* r = recorderOf(lParam);
  if (!r) return;
  std::lock_guard lock(r->m);
  r->events.push_back({msg, static_cast<int>(wParam & 0xFFFF), static_cast<int>(static_cast<std::uint32_t>(lParam) >> 16),
                       static_cast<unsigned>(lParam & 0xFFFF), millisecondClock()});
}

// Re-arms its own timer until rearmsLeft runs out.
void rearmingHandler(unsigned msg, unsigned wParam, std::int32_t lParam) {
  recordingHandler(msg, wParam, lParam);
  Recorder* r = recorderOf(lParam);
  // The postfix decrement compares the old value: starting from 4 the timer is re-armed at 4, 3, 2
  // and 1 but not at 0, giving five firings in all; the decrement happens only when message and
  // handle match.
  if (msg == tmTriggerTimer && static_cast<int>(wParam) == r->rearmHandle && r->rearmsLeft-- > 0)
    TQvxDispatcher::FromHandle(static_cast<std::uint32_t>(lParam) >> 16)->SetTimerTrigger(r->rearmHandle, 2, true);
}

// A synchronous modem exchange inside a handler, as the engine does it.
void exchangingHandler(unsigned msg, unsigned, std::int32_t lParam) {
  if (msg != tmTriggerTimer) return;
  TQvxDispatcher* d = TQvxDispatcher::FromHandle(static_cast<std::uint32_t>(lParam) >> 16);
  Recorder* r = static_cast<Recorder*>(d->GetDataPointer(1));
  d->PutString("AT\r");
  // Waits up to 36 ticks for OK while still inside the handler, so the dispatcher has to keep
  // taking input during a handler call.
  bool ok = d->WaitForString("OK", 36);
  std::lock_guard lock(r->m);
  r->exchangeOk = ok;
  // Only msg and time are recorded here; the other fields stay zero.
  r->events.push_back({msg, 0, 0, 0, millisecondClock()});
}

void throwingHandler(unsigned, unsigned, std::int32_t) { throw std::runtime_error("engine fault"); }

class TriggerTest : public ::testing::Test {
 protected:
  // Each test gets a freshly opened dispatcher with rec_ in data slot 1 before any handler is
  // registered.
  void SetUp() override {
    d_ = &p_.open();
    d_->SetDataPointer(&rec_, 1);
  }
  PortOnSim p_;
  TQvxDispatcher* d_ = nullptr;
  Recorder rec_;
};

TEST_F(TriggerTest, TimerOf18TicksFiresOnceAfterAboutOneSecond) {
  int timer = d_->AddTimerTrigger();
  // Added but never armed, to show that an unarmed timer never fires.
  int other = d_->AddTimerTrigger();
  ASSERT_GT(timer, 0);
  ASSERT_GT(other, 0);
  EXPECT_NE(timer, other);
  d_->RegisterEventTriggerHandler(recordingHandler);
  std::int64_t start = millisecondClock();
  ASSERT_EQ(d_->SetTimerTrigger(timer, 18, true), 0);
  ASSERT_TRUE(waitUntil([&] { return rec_.count(tmTriggerTimer) == 1; }, std::chrono::seconds(3)));
  // An extra 200 ms to catch a second, unwanted firing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto events = rec_.snapshot();
  ASSERT_EQ(events.size(), 1u);  // fires once; the unarmed timer never
  EXPECT_EQ(events[0].trigger, timer);
  EXPECT_EQ(events[0].dispatcher, d_->Handle());
  std::int64_t elapsed = events[0].timeMs - start;
  // 18 ticks of 55 ms is 990 ms, the lower bound.
  EXPECT_GE(elapsed, 18 * 55);
  EXPECT_LT(elapsed, 1600);  // generous: the machine may be busy
  // Handle 9999 was never handed out, so arming it fails.
  EXPECT_EQ(d_->SetTimerTrigger(9999, 1, true), ecBadTriggerHandle);
}

TEST_F(TriggerTest, DisarmedOrRemovedTimerStaysQuiet) {
  int timer = d_->AddTimerTrigger();
  d_->RegisterEventTriggerHandler(recordingHandler);
  d_->SetTimerTrigger(timer, 2, true);
  // Arming with false disarms; the timer stays in the table but must not fire.
  d_->SetTimerTrigger(timer, 2, false);
  int removed = d_->AddTimerTrigger();
  d_->SetTimerTrigger(removed, 2, true);
  EXPECT_EQ(d_->RemoveTrigger(removed), 0);
  // A handle is valid only until removed, so the second removal fails.
  EXPECT_EQ(d_->RemoveTrigger(removed), ecBadTriggerHandle);
  // 300 ms is well past the 2-tick (110 ms) interval both timers had.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rec_.count(tmTriggerTimer), 0u);
}

TEST_F(TriggerTest, HandlerRearmsItsOwnTimer) {
  rec_.rearmHandle = d_->AddTimerTrigger();
  rec_.rearmsLeft = 4;
  d_->RegisterEventTriggerHandler(rearmingHandler);
  d_->SetTimerTrigger(rec_.rearmHandle, 2, true);
  // The first arming plus four re-arms gives five events.
  ASSERT_TRUE(waitUntil([&] { return rec_.count(tmTriggerTimer) == 5; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  auto events = rec_.snapshot();
  ASSERT_EQ(events.size(), 5u);
  // Each re-arm restarts a full 2-tick wait, so consecutive firings are at least 110 ms apart.
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].timeMs - events[i - 1].timeMs, 2 * 55);
}

TEST_F(TriggerTest, LengthTriggerReportsArrivedInput) {
  int length = d_->AddDataTriggerLen(1);
  ASSERT_GT(length, 0);
  d_->RegisterEventTriggerHandler(recordingHandler);
  p_.sim.send("RING");
  // Waits for both the four bytes in the buffer and at least one availability event.
  ASSERT_TRUE(waitUntil([&] { return d_->InBuffUsed() == 4 && rec_.count(tmTriggerAvail) >= 1; }));
  auto events = rec_.snapshot();
  EXPECT_EQ(events.back().msg, 0x7E01u);
  EXPECT_EQ(events.back().trigger, length);
  EXPECT_GE(events.back().low, 1u);
  std::size_t before = rec_.count(tmTriggerAvail);
  // Nothing new arrives: no further event although the bytes still wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(rec_.count(tmTriggerAvail), before);
  std::uint8_t buf[8];
  // GetBlock takes all four bytes even with room for eight, after which GetChar finds the buffer
  // empty.
  EXPECT_EQ(d_->GetBlock(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "RING");
  std::uint8_t c;
  EXPECT_EQ(d_->GetChar(c), ecBufferIsEmpty);
}

TEST_F(TriggerTest, EventBusyHoldsEventsBackUntilCleared) {
  int length = d_->AddDataTriggerLen(1);
  int timer = d_->AddTimerTrigger();
  d_->RegisterEventTriggerHandler(recordingHandler);
  // SetEventBusy returns the previous state: false here, true when cleared below.
  EXPECT_FALSE(d_->SetEventBusy(true));
  d_->SetTimerTrigger(timer, 1, true);
  p_.sim.send("data");
  ASSERT_TRUE(waitUntil([&] { return d_->InBuffUsed() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // Neither the expired timer nor the arrived data may reach the handler while busy.
  EXPECT_TRUE(rec_.snapshot().empty());
  EXPECT_TRUE(d_->SetEventBusy(false));
  ASSERT_TRUE(waitUntil([&] { return rec_.snapshot().size() == 2; }));
  auto events = rec_.snapshot();
  // Held events arrive in order once cleared: the length trigger first, then the timer.
  EXPECT_EQ(events[0].trigger, length);
  EXPECT_EQ(events[1].trigger, timer);

  // Input taken and flushed while busy gives no stale event afterwards.
  d_->SetEventBusy(true);
  p_.sim.send("more");
  // Eight because the four bytes of "data" were never taken.
  ASSERT_TRUE(waitUntil([&] { return d_->InBuffUsed() == 8; }));
  d_->FlushInBuffer();
  EXPECT_EQ(d_->InBuffUsed(), 0u);
  d_->SetEventBusy(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Still two: flushing while busy dropped the pending availability event.
  EXPECT_EQ(rec_.snapshot().size(), 2u);
}

TEST_F(TriggerTest, OutputTriggersWaitForRoomAndForDrain) {
  p_.sim.setRawHandler([](const std::uint8_t*, std::size_t) {});  // no echo
  // Software flow control on the transmit side, so an XOFF from the simulator holds our output.
  d_->SWFlowEnable(0, 0, swfTransmit);
  p_.sim.send(std::string(1, '\x13'));  // XOFF: our output stops
  ASSERT_TRUE(waitUntil([&] { return d_->FlowState() == fsOutHold; }));
  std::string block(6000, 'x');
  ASSERT_EQ(d_->PutString(block), 0);
  EXPECT_EQ(d_->OutBuffUsed(), 6000u);
  // The buffer holds 8192 bytes, leaving 2192 free, so the 3000-byte string below cannot fit and
  // is refused whole.
  EXPECT_EQ(d_->OutBuffFree(), 8192u - 6000u);
  EXPECT_EQ(d_->PutString(std::string(3000, 'y')), ecOutputBufferTooSmall);
  EXPECT_EQ(d_->OutBuffUsed(), 6000u);  // nothing of a refused block is queued

  int freeTrigger = d_->AddStatusTrigger(stOutBuffFree);
  int usedTrigger = d_->AddStatusTrigger(stOutBuffUsed);
  d_->RegisterEventTriggerHandler(recordingHandler);
  // The free-space trigger waits for 4096 free bytes and the used trigger for the output to drain
  // to zero; neither can fire while XOFF holds 6000 bytes.
  d_->SetStatusTrigger(freeTrigger, 4096, true);
  d_->SetStatusTrigger(usedTrigger, 0, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(rec_.snapshot().empty());
  // An empty received() shows nothing left the port during the hold.
  EXPECT_EQ(p_.sim.received().size(), 0u);

  p_.sim.send(std::string(1, '\x11'));  // XON: the output drains
  ASSERT_TRUE(waitUntil([&] { return rec_.snapshot().size() == 2; }));
  auto events = rec_.snapshot();
  EXPECT_EQ(events[0].msg, tmTriggerStatus);
  // Both status triggers fire on the drain in no fixed order, so they are compared as a set.
  std::set<int> fired{events[0].trigger, events[1].trigger};
  EXPECT_EQ(fired, (std::set<int>{freeTrigger, usedTrigger}));
  ASSERT_TRUE(p_.sim.waitForReceived(6000, std::chrono::seconds(2)));
  EXPECT_EQ(p_.sim.received(), block);
  EXPECT_EQ(d_->InBuffUsed(), 0u);  // XON and XOFF are not input
}

TEST_F(TriggerTest, AHandlerThatThrowsDoesNotStopTheDispatcher) {
  int timer = d_->AddTimerTrigger();
  d_->SetLogging(true);
  d_->RegisterEventTriggerHandler(throwingHandler);
  // Both handlers are registered; recordingHandler must still be called although the other one
  // throws.
  d_->RegisterEventTriggerHandler(recordingHandler);
  d_->SetTimerTrigger(timer, 0, true);
  ASSERT_TRUE(waitUntil([&] { return rec_.count(tmTriggerTimer) == 1; }));
  // Re-arming and a second firing show the dispatcher keeps running after the exception.
  d_->SetTimerTrigger(timer, 0, true);
  ASSERT_TRUE(waitUntil([&] { return rec_.count(tmTriggerTimer) == 2; }));
  bool logged = false;
  // With logging on, the exception's message must appear in an error entry.
  for (const TDispatchEntry& e : d_->DispatchLog()) logged = logged || (e.Type == dtError && e.Text.find("engine fault") != std::string::npos);
  EXPECT_TRUE(logged);
}

TEST_F(TriggerTest, TriggerTableIsBounded) {
  int last = 0;
  int count = 0;
  while ((last = d_->AddTimerTrigger()) > 0) ++count;
  EXPECT_EQ(last, ecNoMoreTriggers);
  EXPECT_GE(count, 5);
  EXPECT_EQ(d_->RemoveTrigger(3), 0);
  // After handle 3 is removed, the next add, even of another trigger kind, hands out 3 again.
  EXPECT_EQ(d_->AddStatusTrigger(stModem), 3);  // a freed handle is used again
}

TEST_F(TriggerTest, HandlerCanExchangeWithTheModemSynchronously) {
  int timer = d_->AddTimerTrigger();
  d_->RegisterEventTriggerHandler(exchangingHandler);
  d_->SetTimerTrigger(timer, 0, true);
  ASSERT_TRUE(waitUntil([&] { return rec_.snapshot().size() == 1; }));
  // True only if WaitForString saw OK from inside the handler.
  EXPECT_TRUE(rec_.exchangeOk);
  d_->DeregisterEventTriggerHandler(exchangingHandler);
}

TEST_F(TriggerTest, WaitForStringMatchesWithoutCaseAndTimesOut) {
  p_.sim.send("noise\r\nconnect 9600\r\nafter");
  // Matches "connect" although the case differs, and consumes input only through the end of the
  // match.
  EXPECT_TRUE(d_->WaitForString("CONNECT", 18));
  std::uint8_t c;
  ASSERT_EQ(d_->GetChar(c), 0);
  EXPECT_EQ(c, ' ');  // consumed up to the end of the match, no further
  // Continues in the remaining input and finds "after" at its end.
  EXPECT_TRUE(d_->WaitForString("After", 18));
  // Nothing is left after the previous match, so this wait fails.
  EXPECT_FALSE(d_->WaitForString("After", 4, false));
  std::int64_t start = millisecondClock();
  EXPECT_FALSE(d_->WaitForString("OK", 4));
  std::int64_t elapsed = millisecondClock() - start;
  // 4 ticks of 55 ms give the 220 ms lower bound.
  EXPECT_GE(elapsed, 4 * 55);
  EXPECT_LT(elapsed, 600);
  EXPECT_FALSE(d_->EventBusy());  // restored after the wait
}

TEST_F(TriggerTest, SerialPollingSwitchReadsOnEveryTimeOut) {
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  TDispatcherCounters quiet1 = d_->Counters();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  TDispatcherCounters quiet2 = d_->Counters();
  // While idle the dispatcher keeps timing out its polls, at least three in 300 ms, but reads
  // nothing because no input was reported.
  EXPECT_GE(quiet2.PollTimeouts - quiet1.PollTimeouts, 3u);
  EXPECT_EQ(quiet2.ReadCalls, quiet1.ReadCalls);  // no input reported, no read

  SerialPollingSwitch = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  TDispatcherCounters polled = d_->Counters();
  // SerialPollingSwitch is process-wide, so it is cleared before any assertion can fail and leave
  // it set for later tests.
  SerialPollingSwitch = false;
  EXPECT_GE(polled.ReadCalls - quiet2.ReadCalls, 3u);
  p_.sim.send("OK");
  // Input still arrives normally once polling is switched off again.
  EXPECT_TRUE(d_->WaitForString("OK", 18));
}

TEST_F(TriggerTest, DispatcherLogTakesEntriesWhileLoggingIsOn) {
  // Added while logging is off, so it is dropped.
  d_->AddDispatchEntry(dtFax, 5, "tfGetEntry");
  EXPECT_TRUE(d_->DispatchLog().empty());
  d_->SetLogging(true);
  d_->AddDispatchEntry(dtFax, 12, "tfDial");
  p_.sim.send("x");
  ASSERT_TRUE(waitUntil([&] { return d_->InBuffUsed() == 1; }));
  auto log = d_->DispatchLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].Type, dtFax);
  EXPECT_EQ(log[0].Value, 12);
  EXPECT_EQ(log[0].Text, "tfDial");
  // The arrival of "x" adds a dtDispatch entry after the one added by hand.
  EXPECT_EQ(log[1].Type, dtDispatch);
  // Named with the process id so that parallel runs do not share the file.
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("qvx-dispatch-" + std::to_string(getpid()) + ".log");
  ASSERT_TRUE(d_->WriteDispatchLog(file));
  std::string text = readFile(file);
  std::filesystem::remove(file);
  // The written file names the entry type as "fax" and keeps the entry text.
  EXPECT_NE(text.find("fax"), std::string::npos);
  EXPECT_NE(text.find("tfDial"), std::string::npos);
}

}  // namespace
}  // namespace qvx::test
