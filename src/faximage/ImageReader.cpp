// Images in the formats Qt's image readers know (PNG, JPEG, PBM/PGM/PPM, GIF
// and others): the first image of the file, one page.
#include <QBuffer>
#include <QImageReader>

#include "faximage/FaxErrors.h"
#include "faximage/ImagePages.h"

namespace qvx {
namespace {

class ImageReader : public TImagePagesReader {
 protected:
  int loadDocument(const QByteArray& bytes) override {
    bytes_ = bytes;
    return 1;
  }

  int renderPage(const TConverterEngine&, int, QImage& image) override {
    QBuffer buffer(&bytes_);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) return ecBadGraphicsFormat;
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxImageWidth || size.height() > kMaxImageHeight))
      return ecBadGraphicsFormat;
    image = reader.read();
    return image.isNull() ? ecBadGraphicsFormat : 0;
  }

  void closeDocument() override { bytes_.clear(); }

 private:
  static constexpr int kMaxImageHeight = 1 << 20;
  QByteArray bytes_;
};

}  // namespace

std::unique_ptr<TInputReader> makeImageReader() { return std::make_unique<ImageReader>(); }

}  // namespace qvx
