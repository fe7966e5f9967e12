// Plain text drawn with a Qt font, one pixel row of the drawing per raster
// line. The only part of the library that uses QtGui.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "faximage/FaxErrors.h"
#include "faximage/TextLines.h"
#include "faximage/TextReader.h"

namespace qvx {
namespace {

class EnhTextReader : public TInputReader {
 public:
  EnhTextReader(const QFont& font, int width, int height)
      : font_(font), image_(width, height, QImage::Format_Grayscale8), rowBytes_((width + 7) / 8),
        bits_(size_t(rowBytes_) * size_t(height)) {}

  int open(TConverterEngine& e, const std::string& fileName) override {
    row_ = 0;
    return pager_.open(e, fileName);
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    if (row_ == 0) {
      std::string line;
      switch (pager_.nextLine(e, kMaxTextLine, line, morePages)) {
        case TTextPager::tnPageEnd: endOfPage = true; return 0;
        case TTextPager::tnBlankRow: length = 0; return 0;
        case TTextPager::tnLine: break;
      }
      draw(line);
      row_ = 1;
    }
    const uint8_t* bits = bits_.data() + size_t(row_ - 1) * size_t(rowBytes_);
    uint8_t* out = e.raster.data();
    if (e.highRes) {
      std::memcpy(out, bits, size_t(std::min<int>(rowBytes_, int(kRasterBufferSize))));
    } else {
      // Standard resolution: the first half of the row, each pixel twice.
      const int half = image_.width() / 2;
      for (int x = 0; x < half; ++x)
        if (bits[x >> 3] & (0x80 >> (x & 7))) {
          out[(2 * x) >> 3] |= uint8_t(0x80 >> ((2 * x) & 7));
          out[(2 * x + 1) >> 3] |= uint8_t(0x80 >> ((2 * x + 1) & 7));
        }
    }
    length = e.pageWidth / 8;
    if (++row_ > image_.height()) row_ = 0;
    return 0;
  }

  void close(TConverterEngine&) override { pager_.close(); }

 private:
  // Paint white, draw the text at the top left, and keep its bits, 1 = black.
  void draw(const std::string& line) {
    image_.fill(Qt::white);
    {
      QPainter painter(&image_);
      painter.setFont(font_);
      painter.setPen(Qt::black);
      painter.drawText(QRect(0, 0, image_.width(), image_.height()), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromLatin1(line.data(), qsizetype(line.size())));
    }
    std::fill(bits_.begin(), bits_.end(), 0);
    for (int y = 0; y < image_.height(); ++y) {
      const uchar* gray = image_.constScanLine(y);
      uint8_t* row = bits_.data() + size_t(y) * size_t(rowBytes_);
      for (int x = 0; x < image_.width(); ++x)
        if (gray[x] < 128) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }

  QFont font_;
  QImage image_;
  int rowBytes_;
  std::vector<uint8_t> bits_;
  TTextPager pager_;
  int row_ = 0;
};

}  // namespace

std::unique_ptr<TConverterEngine> createEnhTextEngine(const TEnhFont& font, bool highRes, int pageWidth,
                                                      uint32_t leftMargin, int& rc) {
  rc = 0;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    rc = ecBadArgument;  // fonts need a running QGuiApplication
    return nullptr;
  }
  QFont drawn(QString::fromStdString(font.family));
  drawn.setPointSizeF((font.pointSize > 0 ? font.pointSize : 10) * (highRes ? 2 : 1));
  drawn.setBold(font.bold);
  drawn.setItalic(font.italic);
  const int width = std::max(8, pageWidth - int(std::min<uint32_t>(leftMargin, uint32_t(pageWidth))));
  const int height = std::max(1, QFontMetrics(drawn).boundingRect(QStringLiteral("Wy")).height());
  // The monochrome bitmap of a text line must stay within 64 KB.
  if (int64_t((width + 15) / 16 * 2) * height > 65536) {
    rc = ecEnhFontTooBig;
    return nullptr;
  }
  auto engine = std::make_unique<TConverterEngine>();
  engine->defaultExtension = "TXT";
  engine->tabSize = 4;
  engine->highRes = highRes;
  engine->reader = std::make_unique<EnhTextReader>(drawn, width, height);
  return engine;
}

}  // namespace qvx
