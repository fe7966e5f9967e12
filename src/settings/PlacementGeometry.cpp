/*
 * Does window-placement arithmetic on plain rectangles: a per-DPI section name, pulling a
 * rectangle onto the screen, centring, and reading and writing a placement through IniFile.
 * restorePlacement reads the four edges and the Maximized flag, falls back to given centred
 * bounds, then applies keepOnScreen.
 */
#include "settings/PlacementGeometry.h"

namespace qvx {

std::string placementSection(std::string_view className, int dpi) {
  std::string section = std::string(className) + "_Placement";
  // "Main" at 120 dpi gives "Main_Placement120"; at 96 dpi or less it stays "Main_Placement".
  if (dpi > 96) section += std::to_string(dpi);
  return section;
}

TRect keepOnScreen(TRect r, int screenWidth, int screenHeight) {
  if (r.Right > screenWidth) {
    // Shifts the rectangle left by its overhang, so its width is kept.
    r.Left -= r.Right - screenWidth;
    r.Right = screenWidth;
  }
  if (r.Left < 0) {
    // Shifts right so the left edge lands on 1; Left -10, Right 90 becomes 1, 101. A window wider
    // than the screen can end past the right edge again.
    r.Right += 1 - r.Left;
    r.Left = 1;
  }
  if (r.Bottom > screenHeight) {
    r.Top -= r.Bottom - screenHeight;
    r.Bottom = screenHeight;
  }
  if (r.Top < 0) {
    r.Bottom += 1 - r.Top;
    r.Top = 1;
  }
  return r;
}

TRect centreOnScreen(int width, int height, int screenWidth, int screenHeight) {
  int left = (screenWidth - width) / 2;
  int top = (screenHeight - height) / 2;
  return {left, top, left + width, top + height};
}

TRect centreOver(const TRect& owner, int width, int height) {
  int left = owner.Left + (owner.width() - width) / 2;
  int top = owner.Top + (owner.height() - height) / 2;
  return {left, top, left + width, top + height};
}

TRestoredPlacement restorePlacement(const IniFile& ini, std::string_view section, bool designMaximized,
                                    const TRect& centredBounds, int screenWidth, int screenHeight) {
  // Edges are read before the Maximized check, but a maximised result discards them.
  TRect r{ini.readInteger(section, "Left", 0), ini.readInteger(section, "Top", 0),
          ini.readInteger(section, "Right", 0), ini.readInteger(section, "Bottom", 0)};
  if (ini.readBool(section, "Maximized", designMaximized)) return {true, {}};
  // A Bottom of 0, read or defaulted, means no saved placement; the other three edges are not
  // consulted.
  if (r.Bottom == 0) r = centredBounds;
  return {false, keepOnScreen(r, screenWidth, screenHeight)};
}

void savePlacement(IniFile& ini, std::string_view section, const TWindowPlacement& p) {
  ini.writeInteger(section, "Left", p.Normal.Left);
  ini.writeInteger(section, "Top", p.Normal.Top);
  ini.writeInteger(section, "Right", p.Normal.Right);
  ini.writeInteger(section, "Bottom", p.Normal.Bottom);
  // Maximized is stored as "1" or "0" through writeBool.
  ini.writeBool(section, "Maximized", p.Maximized);
}

}  // namespace qvx
