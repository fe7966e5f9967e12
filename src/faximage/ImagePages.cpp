/*
 * Reads a multi-page document as Qt images. A subclass parses the bytes and renders pages,
 * startPage prepares each page as 32-bit ARGB and sets the engine's layout, and readLine turns one
 * image row into raster bits per call.
 */
#include "faximage/ImagePages.h"

#include <algorithm>

#include "common/ErrorTexts.h"
#include "faximage/BmpDither.h"
#include "faximage/FaxErrors.h"

namespace qvx {

int TImagePagesReader::open(TConverterEngine& e, const std::string& fileName) {
  std::vector<uint8_t> file;
  if (int rc = loadInputFile(fileName, file)) return rc;
  fileSize_ = int64_t(file.size());
  const int pages = loadDocument(QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
  if (pages < 0) return pages;
  if (pages == 0) return ecBadGraphicsFormat;
  pages_ = pages;
  page_ = 0;
  e.bytesToRead = fileSize_;
  e.bytesRead = 0;
  return startPage(e);
}

int TImagePagesReader::startPage(TConverterEngine& e) {
  QImage image;
  if (int rc = renderPage(e, page_, image)) return rc;
  if (image.isNull() || image.width() > kMaxImageWidth) return ecBadGraphicsFormat;
  // Taken before the conversion, which would hide a one-bit source.
  mono_ = image.depth() == 1;
  image_ = image.convertToFormat(QImage::Format_ARGB32);
  if (image_.isNull()) return ecInsufficientMemory;
  e.decideImageLayout(image_.width());
  if (atFaxResolution_) e.doubleWidth = e.halfHeight = false;
  row_ = 0;
  return 0;
}

int TImagePagesReader::readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) {
  morePages = false;
  // The call after the last row emits no row; it ends the page and renders the next one.
  if (row_ >= image_.height()) {
    endOfPage = true;
    morePages = ++page_ < pages_;
    if (morePages) return startPage(e);
    return 0;
  }
  const QRgb* src = reinterpret_cast<const QRgb*>(image_.constScanLine(row_));
  uint8_t* out = e.rowTarget();
  const int pixels = std::min(image_.width(), std::max(0, e.rowRoom()) * 8);
  const uint8_t* threshold = ditherMatrix()[size_t(row_ % 32)].data();
  for (int x = 0; x < pixels; ++x) {
    const QRgb p = src[x];
    const int a = qAlpha(p);
    // On white paper: a transparent pixel shows the white beneath it.
    const int sum = (qRed(p) + qGreen(p) + qBlue(p)) * a / 255 + 3 * (255 - a);
    const bool black = mono_ ? sum < 383 : (keepBlack_ && sum == 0) || sum < 10 * threshold[x % 32];
    if (black) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  length = (pixels + 7) / 8 + e.centerOffset;
  ++row_;
  // Assumes every page is as tall as this one: 2 pages of 1000 rows from 5000 bytes, at page index
  // 1 and row 500, give 3750.
  e.bytesRead = fileSize_ * (int64_t(page_) * image_.height() + row_) / (int64_t(pages_) * image_.height());
  if (!mono_ && e.yield)
    if (int rc = e.yield()) return rc;
  return 0;
}

void TImagePagesReader::close(TConverterEngine&) {
  image_ = QImage();
  closeDocument();
}

}  // namespace qvx
