/*
 * Tests window placement: the settings section name per screen DPI, pulling rectangles onto a 1024
 * by 768 screen, centring on the screen or over an owner, and restoring a saved placement with its
 * fallbacks.
 */
#include <gtest/gtest.h>

#include "settings/PlacementGeometry.h"
#include "settings/Settings.h"

using namespace qvx;

TEST(Placement, SectionCarriesDpiAbove96) {
  EXPECT_EQ(placementSection("TMainScreen", 96), "TMainScreen_Placement");
  // Below 96 DPI, as at 96, the section name has no suffix.
  EXPECT_EQ(placementSection("TMainScreen", 72), "TMainScreen_Placement");
  EXPECT_EQ(placementSection("TMainScreen", 120), "TMainScreen_Placement120");
}

TEST(Placement, KeepOnScreen) {
  struct Case { TRect in, out; };
  const Case cases[] = {
      {{10, 20, 110, 220}, {10, 20, 110, 220}},            // already on screen
      {{-50, -30, 50, 70}, {1, 1, 101, 101}},              // left and top at least 1
      {{900, 700, 1100, 900}, {824, 568, 1024, 768}},      // pulled in from right/bottom
      {{-100, 10, 1200, 110}, {1, 10, 1301, 110}},         // wider: left edge wins
  };
  // Rectangles are left, top, right, bottom; in the third case right 1100 is pulled back by 76 to
  // 1024 and bottom 900 by 132 to 768, while a rectangle wider than the screen keeps left at 1 and
  // overhangs on the right.
  for (const Case& c : cases) EXPECT_EQ(keepOnScreen(c.in, 1024, 768), c.out);
}

TEST(Placement, Centring) {
  // (1024 - 101) / 2 = 461 and (768 - 51) / 2 = 358, both truncated; over the 400 by 300 owner,
  // left is 100 + (400 - 201) / 2 = 199.
  EXPECT_EQ(centreOnScreen(101, 51, 1024, 768), (TRect{461, 358, 562, 409}));
  EXPECT_EQ(centreOver({100, 100, 500, 400}, 201, 100), (TRect{199, 200, 400, 300}));
  // Rounding toward zero when the window is larger than its owner.
  EXPECT_EQ(centreOver({0, 0, 100, 100}, 201, 100).Left, -50);
}

TEST(Placement, RestoreRules) {
  TRect centred{100, 100, 300, 300};
  IniFile empty;
  // With no saved entry the centred rectangle is used and the maximized state comes from the
  // passed default.
  auto none = restorePlacement(empty, "W_Placement", false, centred, 1024, 768);
  EXPECT_FALSE(none.Maximized);
  EXPECT_EQ(none.Bounds, centred);
  EXPECT_TRUE(restorePlacement(empty, "W_Placement", true, centred, 1024, 768).Maximized);

  IniFile ini;
  savePlacement(ini, "W_Placement120", {{-20, -10, 300, 200}, false});
  // A placement saved under the 120 DPI section is not seen under the plain one.
  EXPECT_EQ(restorePlacement(ini, "W_Placement", false, centred, 1024, 768).Bounds, centred);
  // The saved 320 by 210 rectangle moves to left and top 1 and keeps its size.
  EXPECT_EQ(restorePlacement(ini, "W_Placement120", false, centred, 1024, 768).Bounds,
            (TRect{1, 1, 321, 211}));
  savePlacement(ini, "W_Placement", {{5, 5, 50, 50}, true});
  // A saved maximized flag wins over the false default.
  EXPECT_TRUE(restorePlacement(ini, "W_Placement", false, centred, 1024, 768).Maximized);
}
