// The simulator speaks enough Hayes for the tests that rely on it.
#include <gtest/gtest.h>

#include "modemsim/PortOnSim.h"

namespace qvx::test {
namespace {

std::string takeAll(TQvxDispatcher& d) {
  std::string s(d.InBuffUsed(), '\0');
  s.resize(d.GetBlock(s.data(), s.size()));
  return s;
}

TEST(ModemSimTest, EchoResultCodesAnswersAndRings) {
  PortOnSim p;
  TQvxDispatcher& d = p.open();
  p.sim.setAnswer("AT+FCLASS=?", ModemReply{{"0,1,2,2.0"}});
  d.PutString("at+fclass=?\r");
  ASSERT_TRUE(d.WaitForString("OK\r\n", 18));
  EXPECT_EQ(p.sim.commands(), std::vector<std::string>{"at+fclass=?"});

  d.PutString("ATE0V0\r");  // the line itself is still echoed
  ASSERT_TRUE(d.WaitForString("ATE0V0\r0\r", 18));
  p.sim.ring();
  ASSERT_TRUE(d.WaitForString("2\r", 18));
  d.PutString("ATV1\r");
  ASSERT_TRUE(d.WaitForString("\r\nOK\r\n", 18));
  p.sim.ring();
  d.PutString("garbage\r");  // not a command: no answer
  ASSERT_TRUE(d.WaitForString("\r\nRING\r\n", 18));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(takeAll(d), "");

  p.sim.setAnswer("ATD*", ModemReply{{}, ModemResult::NoCarrier});
  d.PutString("ATDT555\r");
  ASSERT_TRUE(d.WaitForString("\r\nNO CARRIER\r\n", 18));
  EXPECT_EQ(p.sim.received(), "at+fclass=?\rATE0V0\rATV1\rgarbage\rATDT555\r");
}

}  // namespace
}  // namespace qvx::test
