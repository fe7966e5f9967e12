// Plain text drawn with a Qt font (through TEnhTextDrawer), one pixel row of
// the drawing per raster line.
#include "faximage/EnhTextDrawer.h"
#include "faximage/FaxErrors.h"
#include "faximage/TextLines.h"
#include "faximage/TextReader.h"

namespace qvx {
namespace {

// row_ 0 means the next call takes a new text line from the pager; otherwise each call hands over
// the next pixel row of the line already drawn.
class EnhTextReader : public TInputReader {
 public:
  explicit EnhTextReader(std::unique_ptr<TEnhTextDrawer> drawer) : drawer_(std::move(drawer)) {}

  int open(TConverterEngine& e, const std::string& fileName) override {
    row_ = 0;
    return pager_.open(e, fileName);
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    if (row_ == 0) {
      std::string line;
      switch (pager_.nextLine(e, kMaxTextLine, line, morePages)) {
        // At a page end the pager has set morePages; a blank row goes out as length 0 over the
        // zeroed raster.
        case TTextPager::tnPageEnd: endOfPage = true; return 0;
        case TTextPager::tnBlankRow: length = 0; return 0;
        case TTextPager::tnLine: break;
      }
      drawer_->draw(line);
      row_ = 1;
    }
    drawer_->copyRow(row_, e.raster.data());
    // Every drawn row claims the full page width, 216 bytes for 1728 pixels, whatever the text's
    // length.
    length = e.pageWidth / 8;
    // After the last row, for example row 3 of 3, the next call reads the next text line.
    if (++row_ > drawer_->rows()) row_ = 0;
    return 0;
  }

  void close(TConverterEngine&) override { pager_.close(); }

 private:
  std::unique_ptr<TEnhTextDrawer> drawer_;
  TTextPager pager_;
  int row_ = 0;
};

}  // namespace

std::unique_ptr<TConverterEngine> createEnhTextEngine(const TEnhFont& font, bool highRes, int pageWidth,
                                                      uint32_t leftMargin, int& rc) {
  auto drawer = prepareWindowsFont(font, highRes, pageWidth, leftMargin, rc);
  // rc already holds prepareWindowsFont's error.
  if (!drawer) return nullptr;
  auto engine = std::make_unique<TConverterEngine>();
  engine->defaultExtension = "TXT";
  engine->tabSize = 4;
  engine->highRes = highRes;
  engine->reader = std::make_unique<EnhTextReader>(std::move(drawer));
  return engine;
}

}  // namespace qvx
