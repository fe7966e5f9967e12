// The init string helper's rules: the S7 register, the hang-up box, which
// kind of modem a string names and the strings built for a choice.
#include <gtest/gtest.h>

#include "modem/InitStrings.h"

namespace qvx {
namespace {

TEST(InitStrings, PreselectionAndHangUpBoxFromTheCurrentString) {
  struct Case {
    std::string current;
    int kind;
    bool hangsUpEarly;
  } cases[] = {
      {"AT&H3&I2&R2S7=90S36=8", 3, false},  // 90 is not above 90 with &H3
      {"AT&F&C1&D2&K3S7=120", 0, true},
      {"AT&F&C1&D2&K3S7=90", 0, true},     // above 65 without &H3
      {"AT&H3&I2&R2S7=80", 1, false},
      {"at&h3&i2&r2s7=80", 1, true},       // "&H3" is looked for in exact case
      {"AT&H3&I2&R2S7=90S36=8S33=34", 4, false},  // X2 before the late Sportster
      {"AT&H3&I2&R2S7=90S36=0", 2, false},
      {"AT&F&C1&D2\\Q3S7=65", 5, false},
      {"S7=", 0, false},     // no value to read
      {"S7=6O", 0, false},   // a letter inside: trailing non-digits dropped, "6" read
      {"", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreselectModemKind(c.current), c.kind) << c.current;
    EXPECT_EQ(HangsUpEarly(c.current), c.hangsUpEarly) << c.current;
  }
  EXPECT_EQ(S7Register("ATS7=1200"), 120);  // at most six characters from "S7="
  EXPECT_EQ(S7Register("ATS7=30X"), 30);
  EXPECT_EQ(S7Register("ATZ"), std::nullopt);
}

TEST(InitStrings, BuiltStrings) {
  EXPECT_EQ(BuildInitString(4, true, false), "AT&H3&I2&R2S7=90S36=8S33=34");
  EXPECT_EQ(BuildInitString(4, false, false), "AT&H3&I2&R2S7=65S36=8S33=34");  // receiving helper
  EXPECT_EQ(BuildInitString(4, false, true), "AT&H3&I2&R2S7=65S36=8S33=34");   // the box only counts when shown
  EXPECT_EQ(BuildInitString(0, true, false), "AT&F&C1&D2&K3S7=65");
  EXPECT_EQ(BuildInitString(0, true, true), "AT&F&C1&D2&K3S7=120");
  EXPECT_EQ(BuildInitString(5, true, false), "AT&F&C1&D2\\Q3S7=90");
  EXPECT_EQ(BuildInitString(2, true, false), "AT&H3&I2&R2S7=90S36=0");
  // Every kind's own string preselects it again.
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(PreselectModemKind(BuildInitString(kind, true, false)), kind);
}

}  // namespace
}  // namespace qvx
