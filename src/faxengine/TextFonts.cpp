/*
 * Prepares the header and cover fonts for both resolutions, then draws a text line row by row from
 * a prepared drawer or from built-in glyphs. TLineFont::load chooses which and keeps a pointer
 * into the prepared font without owning it.
 */
#include "faxengine/TextFonts.h"

#include <cstring>

namespace qvx {

namespace {
constexpr int kTextPageWidth = 1728;  // the header and cover text run over a normal-width page
constexpr std::uint32_t kTextLeftMargin = 50;
}  // namespace

void TPreparedFont::prepare(const TEnhFont& font) {
  for (int fine = 0; fine < 2; ++fine)
    drawer[fine] = prepareWindowsFont(font, fine == 1, kTextPageWidth, kTextLeftMargin, error[fine]);
}

void TEnhTextFonts::prepare() {
  // Both fonts are reset before the enabled check, so a disabled setup clears the drawers of any
  // earlier prepare.
  header = TPreparedFont();
  cover = TPreparedFont();
  if (!enabled) return;
  header.prepare(headerFont);
  cover.prepare(coverFont);
}

int TLineFont::load(const TPreparedFont* enhanced, int bytesPerGlyph, bool fine) {
  drawer_ = nullptr;
  glyphs_ = TFaxFontGlyphs();
  // With no enhanced font the built-in glyphs load. With one, a missing drawer for the resolution
  // returns that preparation's error.
  if (!enhanced) return loadBuiltinFont(bytesPerGlyph, fine, glyphs_);
  drawer_ = enhanced->drawer[fine ? 1 : 0].get();
  return drawer_ ? 0 : enhanced->error[fine ? 1 : 0];
}

int TLineFont::drawLine(const std::string& text, const std::function<int(const std::uint8_t*)>& put) {
  std::uint8_t raster[4096];
  // Characters past the 255th are not drawn.
  const std::string shown = text.substr(0, 255);
  if (drawer_) drawer_->draw(shown);
  for (int row = 1; row <= rows(); ++row) {
    // Each row starts from a cleared raster, so nothing from the row before remains.
    std::memset(raster, 0, sizeof raster);
    if (drawer_) drawer_->copyRow(row, raster);
    else renderTextRow(glyphs_, shown, row, raster);
    const int rc = put(raster);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace qvx
