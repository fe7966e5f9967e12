#pragma once
// The text engines: plain text with the built-in font or with a Qt font.
#include <memory>
#include <string>

#include "faximage/ConverterEngine.h"
#include "faximage/EnhTextDrawer.h"
#include "faximage/FaxFont.h"

namespace qvx {

// A text reader drawing with a loaded built-in font.
std::unique_ptr<TInputReader> makeTextReader(TFaxFontGlyphs font);

// A converter engine for plain text with the built-in font (default
// extension "TXT", tab size 4); loads the font chosen by bytes per glyph
// (16 small, 48 standard), doubled in high resolution. Null and `rc` set to
// -8052 when the font cannot be had.
std::unique_ptr<TConverterEngine> createTextEngine(int bytesPerGlyph, bool highRes, int& rc);

// A converter engine for text drawn with a Qt font (at twice its size in
// high resolution) on a bitmap as wide as the page less the left margin.
// -8055 when that bitmap would exceed 65536 bytes. Needs a QGuiApplication.
std::unique_ptr<TConverterEngine> createEnhTextEngine(const TEnhFont& font, bool highRes, int pageWidth,
                                                      uint32_t leftMargin, int& rc);

}  // namespace qvx
