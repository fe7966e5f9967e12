#pragma once
// Window placement and centring as plain arithmetic on rectangles, so it is
// tested without a display. Rectangles are Windows-style: right and bottom
// are exclusive edges.
#include <string>
#include <string_view>

#include "settings/IniFile.h"

namespace qvx {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int width() const { return Right - Left; }
  int height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

struct TWindowPlacement {
  TRect Normal;
  bool Maximized = false;
};

// The class name + "_Placement", followed by the dpi when it is above 96.
std::string placementSection(std::string_view className, int dpi);

// Pulls a rectangle onto a screen of the given size: the right and bottom
// edges are moved in first, then a negative left or top becomes 1.
TRect keepOnScreen(TRect r, int screenWidth, int screenHeight);

// Centring (rounding toward zero): on the screen, or over an owner rectangle.
TRect centreOnScreen(int width, int height, int screenWidth, int screenHeight);
TRect centreOver(const TRect& owner, int width, int height);

// What restoring a window's placement decides.
struct TRestoredPlacement {
  bool Maximized = false;  // maximise and keep the current bounds underneath
  TRect Bounds;            // otherwise the bounds to set
};

// Reads the placement section. Maximized defaults to designMaximized; with
// no saved placement (Bottom 0) the window is centred (centredBounds); the
// result is kept on the screen.
TRestoredPlacement restorePlacement(const IniFile& ini, std::string_view section, bool designMaximized,
                                    const TRect& centredBounds, int screenWidth, int screenHeight);
void savePlacement(IniFile& ini, std::string_view section, const TWindowPlacement& placement);

}  // namespace qvx
