// PDF input through poppler: every page drawn at the fax resolution (204 dots
// per inch across, 196 or 98 down), made smaller when the page is wider than
// the room after the left margin. Text and lines are drawn without
// anti-aliasing, so they come out crisp; pictures are dithered.
#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

#include "faximage/ApfFormat.h"
#include "faximage/FaxErrors.h"
#include "faximage/ImagePages.h"

namespace qvx {
namespace {

constexpr double kFaxDpiAcross = 204, kFaxDpiFine = 196, kFaxDpiStandard = 98;

class PdfReader : public TImagePagesReader {
 public:
  PdfReader() {
    atFaxResolution_ = true;
    keepBlack_ = true;
  }

 protected:
  int loadDocument(const QByteArray& bytes) override {
    // A damaged PDF fails with our error code; poppler's own messages are not printed.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    document_ = Poppler::Document::loadFromData(bytes);
    if (!document_ || document_->isLocked()) return ecBadGraphicsFormat;
    document_->setRenderBackend(Poppler::Document::SplashBackend);
    document_->setRenderHint(Poppler::Document::Antialiasing, false);
    document_->setRenderHint(Poppler::Document::TextAntialiasing, false);
    document_->setRenderHint(Poppler::Document::TextHinting, true);
    document_->setPaperColor(Qt::white);
    return std::min(document_->numPages(), 65535);
  }

  int renderPage(const TConverterEngine& e, int index, QImage& image) override {
    std::unique_ptr<Poppler::Page> page(document_->page(index));
    if (!page) return ecBadGraphicsFormat;
    const QSizeF points = page->pageSizeF();  // 1/72 inch
    if (!(points.width() > 0 && points.height() > 0)) return ecBadGraphicsFormat;
    const double room = std::max(1, e.pageWidth - int(std::min<uint32_t>(e.leftMargin, uint32_t(e.pageWidth))));
    const double fit = std::min(1.0, room / (points.width() / 72 * kFaxDpiAcross));
    const double xres = kFaxDpiAcross * fit, yres = (e.highRes ? kFaxDpiFine : kFaxDpiStandard) * fit;
    const int width = std::max(1, int(points.width() / 72 * xres));
    const int height = std::clamp(int(points.height() / 72 * yres), 1, maxPageLines(e.highRes ? pfHighRes : 0));
    image = page->renderToImage(xres, yres, 0, 0, width, height);
    return image.isNull() ? ecInsufficientMemory : 0;
  }

  void closeDocument() override { document_.reset(); }

 private:
  std::unique_ptr<Poppler::Document> document_;
};

}  // namespace

std::unique_ptr<TInputReader> makePdfReader() { return std::make_unique<PdfReader>(); }

}  // namespace qvx
