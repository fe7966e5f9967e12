#pragma once
// The fonts the sender draws text with (the page header line and text cover
// pages): the built-in fax font, or with enhanced text a Qt font through the
// fax image library. Qt fonts are looked up by the component on its own
// thread before the session starts; the engine then only draws with them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "faximage/EnhTextDrawer.h"
#include "faximage/FaxFont.h"

namespace qvx {

// One Qt font prepared for standard ([0]) and fine ([1]) resolution, with
// the error of each preparation (-8055 too large, ...).
struct TPreparedFont {
  std::array<std::unique_ptr<TEnhTextDrawer>, 2> drawer;
  std::array<int, 2> error{};
  void prepare(const TEnhFont& font);
};

struct TEnhTextFonts {
  bool enabled = false;   // EnhTextEnabled
  TEnhFont headerFont;    // EnhHeaderFont
  TEnhFont coverFont;     // EnhFont
  TPreparedFont header, cover;
  // Prepares both fonts when enabled (the component's thread).
  void prepare();
};

// The font a text line is drawn in: built-in glyphs, or a prepared Qt font.
class TLineFont {
 public:
  // Built-in glyphs (16 or 48 bytes per glyph), or with `enhanced` the Qt
  // font for the resolution: 0, -8052 or the preparation's error.
  int load(const TPreparedFont* enhanced, int bytesPerGlyph, bool fine);
  int rows() const { return drawer_ ? drawer_->rows() : glyphs_.rows; }
  // Draws `text` row by row into a cleared 4096-byte raster and hands each
  // row to `put`; stops at and returns put's first error.
  int drawLine(const std::string& text, const std::function<int(const std::uint8_t* raster)>& put);

 private:
  TFaxFontGlyphs glyphs_;
  TEnhTextDrawer* drawer_ = nullptr;  // owned by the session's TEnhTextFonts
};

}  // namespace qvx
