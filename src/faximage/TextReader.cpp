// Plain text input drawn with the built-in fax font.
#include <algorithm>

#include "faximage/FaxErrors.h"
#include "faximage/FaxFont.h"
#include "faximage/InputReaders.h"
#include "faximage/TextLines.h"
#include "faximage/TextReader.h"

namespace qvx {
namespace {

// Draws each text line as font_.rows pixel rows. When row_ is 0, the next line must be fetched
// from the pager; rows 1 to font_.rows are then rendered one per call.
class TextReader : public TInputReader {
 public:
  explicit TextReader(TFaxFontGlyphs font) : font_(std::move(font)) {}

  int open(TConverterEngine& e, const std::string& fileName) override {
    // Missing glyph data fails before the file is opened.
    if (font_.data.empty()) return ecFontFileNotFound;
    row_ = 0;
    return pager_.open(e, fileName);
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    if (row_ == 0) {
      const int margin = int(std::min<uint32_t>(e.leftMargin, uint32_t(e.pageWidth)));
      // The character count is the page's columns less the margin's columns. For example,
      // pageWidth 1728, glyphWidth 12 and margin 50 give 144 − 4 = 140.
      const size_t maxChars = size_t(std::max(0, e.pageWidth / font_.glyphWidth - margin / font_.glyphWidth));
      switch (pager_.nextLine(e, maxChars, line_, morePages)) {
        // No row is drawn; the pager keeps the taken line and returns it after the page break.
        case TTextPager::tnPageEnd: endOfPage = true; return 0;
        case TTextPager::tnBlankRow: length = 0; return 0;
        case TTextPager::tnLine: break;
      }
      row_ = 1;
    }
    length = renderTextRow(font_, line_, row_, e.raster.data());
    // After the last glyph row, row_ returns to 0 so the next call fetches a new line.
    if (++row_ > font_.rows) row_ = 0;
    return 0;
  }

  void close(TConverterEngine&) override { pager_.close(); }

 private:
  TFaxFontGlyphs font_;
  TTextPager pager_;
  std::string line_;
  int row_ = 0;
};

}  // namespace

std::unique_ptr<TInputReader> makeTextReader(TFaxFontGlyphs font) {
  return std::make_unique<TextReader>(std::move(font));
}

}  // namespace qvx

namespace qvx {

std::unique_ptr<TConverterEngine> createTextEngine(int bytesPerGlyph, bool highRes, int& rc) {
  TFaxFontGlyphs font;
  // On failure, rc keeps the error from loadBuiltinFont.
  if ((rc = loadBuiltinFont(bytesPerGlyph, highRes, font)) != 0) return nullptr;
  auto engine = std::make_unique<TConverterEngine>();
  engine->defaultExtension = "TXT";
  engine->tabSize = 4;
  engine->highRes = highRes;
  engine->reader = makeTextReader(std::move(font));
  return engine;
}

}  // namespace qvx
