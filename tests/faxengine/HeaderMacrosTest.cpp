// The page header line's macros.
#include <gtest/gtest.h>

#include "faxengine/HeaderMacros.h"

namespace qvx {
namespace {

HeaderMacroValues sample() {
  HeaderMacroValues v;
  v.date = "12/24/26";
  v.time = "09:30";
  v.stationId = "+1 555 0100";
  v.sender = "ACME";
  v.recipient = "Bob";
  v.title = "Offer";
  v.pageTotal = 4;
  v.pageNumber = headerPageNumber(2, 1, false);
  return v;
}

TEST(HeaderMacros, Expansion) {
  struct Case { const char* text; const char* expected; };
  for (const Case c : {
           Case{"$D $T FROM: $F  PAGE $P OF $N", "12/24/26 09:30 FROM: ACME  PAGE 3 OF 4"},
           Case{"$i to $r re $s", "+1 555 0100 to Bob re Offer"},
           Case{"A $x B", "A  B"},            // unknown macro prints nothing
           Case{"A $$D B", "A  B"},           // "$$D" is one run and is removed
           Case{"P$P/$N. x", "P3 x"},         // the whole run up to the blank is replaced
           Case{"ends with $", "ends with "},
           Case{"no macros", "no macros"},
       }) {
    EXPECT_EQ(expandHeaderMacros(c.text, sample()), c.expected) << c.text;
  }
}

TEST(HeaderMacros, InsertedDollarIsNotExpandedAgain) {
  HeaderMacroValues v = sample();
  v.sender = "$F and $D";  // would loop for ever if searched again
  EXPECT_EQ(expandHeaderMacros("FROM $F $T", v), "FROM $F and $D 09:30");
}

TEST(HeaderMacros, PageNumberAroundTheCover) {
  EXPECT_EQ(headerPageNumber(2, 0, false), 2);
  EXPECT_EQ(headerPageNumber(1, 1, true), 1);
  EXPECT_EQ(headerPageNumber(1, 1, false), 2);
}

}  // namespace
}  // namespace qvx
