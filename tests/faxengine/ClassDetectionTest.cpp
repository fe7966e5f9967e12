// Which fax classes the engine finds in the modem's answer to "AT+FCLASS=?",
// against the scripted modem (no real time).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "faxengine/FaxComponents.h"
#include "modemsim/PortOnSim.h"

namespace qvx::test {
namespace {

TEST(ClassDetection, ClassesFromTheModemsList) {
  struct Case {
    const char* answer;
    std::set<TFaxClass> classes;
  };
  const Case cases[] = {
      {"0,1,2", {fcClass1, fcClass2}},
      {"0,1,2,2.0", {fcClass1, fcClass2, fcClass2_0}},
      {"2.0", {fcClass2_0}},  // the "2" of "2.0" is not Class 2
      {"0,2,2.0", {fcClass2, fcClass2_0}},
      {"0,1", {fcClass1}},
  };
  for (const Case& c : cases) {
    PortOnSim p;
    p.open();
    p.sim.setAnswer("AT+FCLASS=?", ModemReply{{c.answer}});
    TQvxSendFax fax(&p.port);
    EXPECT_EQ(fax.QueryFaxClasses(), c.classes) << c.answer;
    EXPECT_EQ(p.sim.commands(), std::vector<std::string>{"AT+FCLASS=?"}) << c.answer;
  }
}

// A modem that refuses the question offers no class.
TEST(ClassDetection, ErrorAnswerGivesNoClass) {
  PortOnSim p;
  p.open();
  p.sim.setAnswer("AT+FCLASS=?", ModemReply{{}, ModemResult::Error});
  TQvxReceiveFax fax(&p.port);
  EXPECT_TRUE(fax.QueryFaxClasses().empty());
}

}  // namespace
}  // namespace qvx::test
