#pragma once
// Text lines drawn with a Qt font into one-bit pixel rows: the drawing of
// the enhanced text reader, also used on its own by the fax engine for the
// page header line and text cover pages. Qt stays inside EnhTextDrawer.cpp.
#include <cstdint>
#include <memory>
#include <string>

namespace qvx {

// The font the enhanced text path draws with.
struct TEnhFont {
  std::string family = "DejaVu Sans Mono";
  double pointSize = 10;
  bool bold = false;
  bool italic = false;
};

class TEnhTextDrawer {
 public:
  ~TEnhTextDrawer();
  TEnhTextDrawer(const TEnhTextDrawer&) = delete;
  TEnhTextDrawer& operator=(const TEnhTextDrawer&) = delete;

  // Pixel rows of one text line (the font's height of "Wy").
  int rows() const;
  // Paints `line` (Latin-1) in black on a white bitmap, at the top left.
  void draw(const std::string& line);
  // ORs pixel row `row` (1-based) of the drawn line into `raster` (4096
  // bytes): unchanged in high resolution; in standard resolution the first
  // half of the row with every pixel twice.
  void copyRow(int row, std::uint8_t* raster) const;

 private:
  struct Impl;
  explicit TEnhTextDrawer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend std::unique_ptr<TEnhTextDrawer> prepareWindowsFont(const TEnhFont&, bool, int, std::uint32_t, int&);
};

// Prepares drawing with `font` (at twice its size in high resolution) on a
// bitmap as wide as the page less the left margin. Null with `rc` -8055 when
// that bitmap would exceed 65536 bytes, -1002 without a running
// QGuiApplication. Font look-up belongs on the application's thread; the
// drawer may then draw on any one thread.
std::unique_ptr<TEnhTextDrawer> prepareWindowsFont(const TEnhFont& font, bool highRes, int pageWidth,
                                                   std::uint32_t leftMargin, int& rc);

}  // namespace qvx
