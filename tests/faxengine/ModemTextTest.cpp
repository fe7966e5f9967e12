// Response clean-up, init strings, the matcher and the Class 2 tables.
#include <gtest/gtest.h>

#include "faxengine/ModemText.h"

namespace qvx {
namespace {

TEST(ModemText, CleanUpHelpers) {
  EXPECT_EQ(stripResponse("  +FDCS:1,3,0,2,0,0,0,0 "), "1,3,0,2,0,0,0,0");
  EXPECT_EQ(stripResponse("+FCSI: \"+49 30 1234\""), "\"+49 30 1234\"");
  EXPECT_EQ(stripResponse("AT+FCLASS=2.0"), "2.0");
  EXPECT_EQ(stripResponse("0,1,2"), "0,1,2");
  EXPECT_EQ(cleanIdentifier("\"+49 30 1234\""), "+49 30 1234");
  EXPECT_EQ(cleanIdentifier("  ACME FAX ... "), "ACME FAX");
  EXPECT_EQ(hangupCode("+FHNG:50"), 50);
  EXPECT_EQ(hangupCode("+FHS: 0 "), 0);
  EXPECT_EQ(hangupCode("+FHS:1024"), 102);  // three characters at most
  EXPECT_EQ(hangupCode("NO CARRIER"), 0);
}

TEST(ModemText, InitStrings) {
  EXPECT_EQ(defaultInitString(true, false), "ATE0Q0V1X4S0=0S2=43");
  EXPECT_EQ(defaultInitString(true, true), "ATE0Q0V1X3S0=0S2=43");
  EXPECT_EQ(defaultInitString(false, false), "ATE0Q0V1X2S0=0S2=43");
  EXPECT_EQ(defaultInitString(false, true), "ATE0Q0V1X1S0=0S2=43");
  EXPECT_EQ(normalizeModemInit("s7=60"), "ATS7=60");
  EXPECT_EQ(normalizeModemInit("atz"), "ATZ");
  EXPECT_EQ(normalizeModemInit(""), "");
}

TEST(ModemText, MatcherRestartsOnPartialMatch) {
  PatternMatcher m("\r\n");
  std::string fed = "OK\r\r\nX\n";
  std::vector<size_t> hits;
  for (size_t i = 0; i < fed.size(); ++i)
    if (m.feed(fed[i])) hits.push_back(i);
  EXPECT_EQ(hits, (std::vector<size_t>{4}));
  PatternMatcher dle(std::string_view("\x10\x03", 2));
  EXPECT_FALSE(dle.feed('\x10'));
  EXPECT_FALSE(dle.feed('\x10'));
  EXPECT_TRUE(dle.feed('\x03'));
}

TEST(ModemText, Class2Tables) {
  const Class2Commands c2 = BuildClass2Commands(fcClass2);
  const Class2Commands c20 = BuildClass2Commands(fcClass2_0);
  EXPECT_EQ(c2.selectClass, "AT+FCLASS=2");
  EXPECT_EQ(c20.selectClass, "AT+FCLASS=2.0");
  EXPECT_EQ(c2.sessionParams + c20.sessionParams, "AT+FDISAT+FIS");
  EXPECT_EQ(c2.pageStatus + c20.pageStatus, "+FPTS+FPS");
  EXPECT_EQ(c2.hangupPrefix + c20.hangupPrefix, "FHNGFHS");
  EXPECT_EQ(c20.tsiReport, "+FTI");
}

}  // namespace
}  // namespace qvx
