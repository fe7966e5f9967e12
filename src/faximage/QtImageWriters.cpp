// The writers that go through Qt: PNG (Qt's image writer) and PDF (Qt's PDF
// writer). Qt writes into a device that hands every byte to the buffered
// writer, so its failures are seen and the output is put in place only when
// complete.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstring>

#include "common/ErrorTexts.h"
#include "faximage/ApfFormat.h"
#include "faximage/ImageWriters.h"

namespace qvx {
namespace {

// A write-only device over the buffered writer; the first failure is kept.
class WriterDevice : public QIODevice {
 public:
  int create(const std::string& fileName) {
    if (int rc = out_.create(fileName)) return rc;
    open(QIODevice::WriteOnly);
    return 0;
  }
  // Closes the output: in place when `complete` and everything was written,
  // else deleted.
  int finish(bool complete) {
    QIODevice::close();
    if (error_ == 0 && !complete) error_ = ecDiskWriteError;
    if (error_ != 0) {
      out_.abort();
      return error_;
    }
    return out_.close();
  }
  int error() const { return error_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (error_ == 0) error_ = out_.write(data, size_t(size));
    return error_ == 0 ? size : -1;
  }

 private:
  TBufferedWriter out_;
  int error_ = 0;
};

QImage toQImage(const TMonoBitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y), bitmap.row(y), size_t(std::min<qsizetype>(bitmap.rowBytes, image.bytesPerLine())));
  return image;
}

class PdfWriter : public TFaxDocumentWriter {
 public:
  int create(const std::string& fileName, int) override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return ecBadArgument;
    if (int rc = device_.create(fileName)) return rc;
    pdf_ = std::make_unique<QPdfWriter>(&device_);
    pdf_->setResolution(kDotsAcross);
    pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf_->setCreator(QStringLiteral("Quorvex"));
    return 0;
  }

  int addPage(const TMonoBitmap& page, uint16_t flags) override {
    // The paper size in points: the page's dots at 204 per inch across and
    // 98 or 196 per inch down.
    const double linesPerInch = (flags & pfHighRes) ? 196.0 : 98.0;
    const QSizeF points(pageWidthForFlags(flags) * 72.0 / kDotsAcross, page.height * 72.0 / linesPerInch);
    pdf_->setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    if (painter_.isActive()) {
      if (!pdf_->newPage()) return ecDiskWriteError;
    } else if (!painter_.begin(pdf_.get())) {
      return device_.error() ? device_.error() : ecDiskWriteError;
    }
    const QRectF target(0, 0, points.width() * kDotsAcross / 72.0, points.height() * kDotsAcross / 72.0);
    painter_.drawImage(target, toQImage(page));
    return device_.error();
  }

  int finish() override {
    const bool ended = painter_.isActive() && painter_.end();
    pdf_.reset();
    return device_.finish(ended);
  }

 private:
  static constexpr int kDotsAcross = 204;
  WriterDevice device_;
  std::unique_ptr<QPdfWriter> pdf_;
  QPainter painter_;
};

}  // namespace

int writePngFile(const std::string& fileName, const TMonoBitmap& image) {
  WriterDevice device;
  if (int rc = device.create(fileName)) return rc;
  QImageWriter writer(&device, "png");
  return device.finish(writer.write(toQImage(image)));
}

std::unique_ptr<TFaxDocumentWriter> makePdfWriter() { return std::make_unique<PdfWriter>(); }

}  // namespace qvx
