// Text drawn with a Qt font. The only part of the library that uses QtGui.
#include "faximage/EnhTextDrawer.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"

namespace qvx {

// A grayscale image for Qt to paint on, and its pixels packed into bits with the first pixel in
// the high bit; rowBytes rounds the width up, so 1678 pixels take 210 bytes.
struct TEnhTextDrawer::Impl {
  Impl(const QFont& f, int width, int height, bool high)
      : font(f), image(width, height, QImage::Format_Grayscale8), rowBytes((width + 7) / 8),
        bits(size_t(rowBytes) * size_t(height)), highRes(high) {}
  QFont font;
  QImage image;
  int rowBytes;
  std::vector<std::uint8_t> bits;  // 1 = black
  bool highRes;
};

TEnhTextDrawer::TEnhTextDrawer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TEnhTextDrawer::~TEnhTextDrawer() = default;

int TEnhTextDrawer::rows() const { return impl_->image.height(); }

void TEnhTextDrawer::draw(const std::string& line) {
  Impl& d = *impl_;
  d.image.fill(Qt::white);
  {
    // The painter is scoped so painting ends before the pixels are read; text wider or taller than
    // the image is clipped.
    QPainter painter(&d.image);
    painter.setFont(d.font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, d.image.width(), d.image.height()), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromLatin1(line.data(), qsizetype(line.size())));
  }
  // Cleared first because the loop below only sets black bits; a gray value under 128 counts as
  // black.
  std::fill(d.bits.begin(), d.bits.end(), 0);
  for (int y = 0; y < d.image.height(); ++y) {
    const uchar* gray = d.image.constScanLine(y);
    std::uint8_t* row = d.bits.data() + size_t(y) * size_t(d.rowBytes);
    for (int x = 0; x < d.image.width(); ++x)
      if (gray[x] < 128) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
  }
}

void TEnhTextDrawer::copyRow(int row, std::uint8_t* raster) const {
  const Impl& d = *impl_;
  // Rows outside 1 to the image height leave the raster unchanged.
  if (row < 1 || row > d.image.height()) return;
  const std::uint8_t* bits = d.bits.data() + size_t(row - 1) * size_t(d.rowBytes);
  if (d.highRes) {
    for (int i = 0; i < std::min(d.rowBytes, 4096); ++i) raster[i] |= bits[i];
    return;
  }
  const int half = d.image.width() / 2;
  // Only the first half fits once doubled: pixel x becomes pixels 2x and 2x + 1, so pixel 3 sets
  // pixels 6 and 7 of byte 0.
  for (int x = 0; x < half; ++x)
    if (bits[x >> 3] & (0x80 >> (x & 7))) {
      raster[(2 * x) >> 3] |= std::uint8_t(0x80 >> ((2 * x) & 7));
      raster[(2 * x + 1) >> 3] |= std::uint8_t(0x80 >> ((2 * x + 1) & 7));
    }
}

std::unique_ptr<TEnhTextDrawer> prepareWindowsFont(const TEnhFont& font, bool highRes, int pageWidth,
                                                   std::uint32_t leftMargin, int& rc) {
  rc = 0;
  // Fails when there is no application object or when it is not a QGuiApplication.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    rc = ecBadArgument;  // fonts need a running QGuiApplication
    return nullptr;
  }
  QFont drawn(QString::fromStdString(font.family));
  drawn.setPointSizeF((font.pointSize > 0 ? font.pointSize : 10) * (highRes ? 2 : 1));
  drawn.setBold(font.bold);
  drawn.setItalic(font.italic);
  // The margin is capped at the page width and the width kept at least 8: 1728 less a margin of 50
  // gives 1678.
  const int width = std::max(8, pageWidth - int(std::min<std::uint32_t>(leftMargin, std::uint32_t(pageWidth))));
  const int height = std::max(1, QFontMetrics(drawn).boundingRect(QStringLiteral("Wy")).height());
  // The monochrome bitmap of a text line must stay within 64 KB.
  if (std::int64_t((width + 15) / 16 * 2) * height > 65536) {
    rc = ecEnhFontTooBig;
    return nullptr;
  }
  return std::unique_ptr<TEnhTextDrawer>(
      new TEnhTextDrawer(std::make_unique<TEnhTextDrawer::Impl>(drawn, width, height, highRes)));
}

}  // namespace qvx
