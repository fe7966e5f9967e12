// Flow control levels and flushing on a real pseudo-terminal.
#include <gtest/gtest.h>

#include "modemsim/PortOnSim.h"

namespace qvx::test {
namespace {

// Letters cycle from A to Z, shifted by offset, so a lost, doubled or reordered byte changes the
// result.
std::string pattern(std::size_t n, std::size_t offset = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (offset + i) % 26);
  return s;
}

// GetBlock returns how many bytes it took, and the string is cut to that count.
std::string take(TQvxDispatcher& d, std::size_t n) {
  std::string s(n, '\0');
  s.resize(d.GetBlock(s.data(), n));
  return s;
}

// With levels of 600 and 200, 800 buffered bytes bring one XOFF (0x13); taking 550 leaves 250,
// still above 200, so no XON; taking 50 more leaves 200, which sends the XON (0x11).
TEST(FlowTest, SoftwareFlowSendsXoffAtFullAndXonAtResume) {
  PortOnSim p(3, 1000);
  TQvxDispatcher& d = p.open();
  ASSERT_EQ(d.SWFlowEnable(600, 200, swfReceive), 0);
  EXPECT_EQ(d.FlowState(), fsOn);
  p.sim.setRawHandler([](const std::uint8_t*, std::size_t) {});
  p.sim.send(pattern(800));
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 800; }));
  ASSERT_TRUE(p.sim.waitForReceived(1, std::chrono::seconds(2)));
  EXPECT_EQ(p.sim.received(), "\x13");
  EXPECT_EQ(d.FlowState(), fsInHold);

  std::string got = take(d, 550);  // 250 left: above the resume level
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(p.sim.received(), "\x13");
  got += take(d, 50);  // 200 left: resume
  ASSERT_TRUE(p.sim.waitForReceived(2, std::chrono::seconds(2)));
  EXPECT_EQ(p.sim.received(), "\x13\x11");
  EXPECT_EQ(d.FlowState(), fsOn);
  got += take(d, 1000);
  EXPECT_EQ(got, pattern(800));
  // XON and XOFF from the peer are data when only the receiving side is controlled.
  p.sim.send("\x13\x11");
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 2; }));
}

// Reading stops at 600 of the 900 bytes; taking 350 leaves 250, above the resume level; taking 50
// more reaches 200, and the 300 waiting bytes arrive, giving 500.
TEST(FlowTest, HardwareFlowPausesTheReaderBetweenItsLevels) {
  PortOnSim p(3, 1000);
  p.port.SetHWFlowOptions(hwfUseRTS | hwfRequireCTS);
  p.port.SetBufferFull(600);
  p.port.SetBufferResume(200);
  TQvxDispatcher& d = p.open();
  p.sim.send(pattern(900));
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 600; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(d.InBuffUsed(), 600u);  // the rest waits in the device
  EXPECT_EQ(d.FlowState(), fsInHold);
  std::string got = take(d, 350);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(d.InBuffUsed(), 250u);  // above the resume level: still paused
  got += take(d, 50);
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 500; }));
  EXPECT_EQ(d.FlowState(), fsOn);
  got += take(d, 1000);
  EXPECT_EQ(got, pattern(900));
}

// The peer's leading XOFF holds output, so "queued output" stays in the out buffer, and only the 9
// bytes of "old input" are buffered.
TEST(FlowTest, FlushingEmptiesBothBuffers) {
  PortOnSim p;
  TQvxDispatcher& d = p.open();
  p.sim.setRawHandler([](const std::uint8_t*, std::size_t) {});
  d.SWFlowEnable(0, 0, swfTransmit);
  p.sim.send("\x13old input");
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 9; }));
  d.PutString("queued output");
  EXPECT_EQ(d.FlushInBuffer(), 0);
  EXPECT_EQ(d.FlushOutBuffer(), 0);
  EXPECT_EQ(d.InBuffUsed(), 0u);
  EXPECT_EQ(d.OutBuffUsed(), 0u);
  // The XON releases output, but the flushed text is gone, so only "fresh" reaches the simulator
  // and only "new" is read.
  p.sim.send("\x11new");
  d.PutString("fresh");
  ASSERT_TRUE(waitUntil([&] { return d.InBuffUsed() == 3; }));
  ASSERT_TRUE(p.sim.waitForReceived(5, std::chrono::seconds(2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(p.sim.received(), "fresh");
  EXPECT_EQ(take(d, 10), "new");
}

TEST(FlowTest, SoftwareFlowDisableReleasesAHeldPeer) {
  PortOnSim p(3, 1000);
  TQvxDispatcher& d = p.open();
  p.sim.setRawHandler([](const std::uint8_t*, std::size_t) {});
  d.SWFlowEnable(0, 0, swfReceive);  // 900 and 100 of 1000
  // 950 bytes pass the full level of 900, which brings the XOFF; disabling flow then has to send
  // the XON.
  p.sim.send(pattern(950));
  ASSERT_TRUE(p.sim.waitForReceived(1, std::chrono::seconds(2)));
  EXPECT_EQ(d.SWFlowDisable(), 0);
  ASSERT_TRUE(p.sim.waitForReceived(2, std::chrono::seconds(2)));
  EXPECT_EQ(p.sim.received(), "\x13\x11");
  EXPECT_EQ(d.FlowState(), fsOff);
}

}  // namespace
}  // namespace qvx::test
