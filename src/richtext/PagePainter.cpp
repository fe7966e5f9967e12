/*
 * Renders a QTextDocument page by page into a 1-bit image. On the first call, and whenever the
 * page size changes, paintPage builds a Layout: a clone of the document made black and
 * unantialiased, laid out and paginated at the painter's resolution, with the first document
 * position of each page. Each call then draws the page holding the requested position onto the
 * layout's RGB canvas and copies its dark pixels into the page bits. DitheredPictures draws the
 * clone's images already dithered, so that copy needs only a fixed threshold.
 */
#include "richtext/PagePainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "faximage/BmpDither.h"

Q_GUI_EXPORT int qt_defaultDpiY();

namespace qvx {
namespace {

// Pictures drawn already dithered to black and white, so the page needs
// only a plain threshold afterwards. The fax images' 32 x 32 matrix orders
// the pixels; its 32 levels are not equally frequent, so each level's grey
// threshold sits at the middle of its share of the matrix: a grey picture
// keeps its tone, black stays black and white stays white.
const std::array<int, 32>& greyThresholds() {
  // Each level gets 256 times the middle of its cumulative share of the 1024 cells, rounded: if
  // all 32 levels held 32 cells, level 0 would get (256*32+1024)/2048 = 4 and level 31
  // (256*2016+1024)/2048 = 252.
  static const std::array<int, 32> thresholds = [] {
    std::array<int, 32> count{};
    for (const auto& row : ditherMatrix())
      for (uint8_t level : row) ++count[level];
    std::array<int, 32> t{};
    int below = 0;
    for (size_t level = 0; level < 32; ++level) {
      t[level] = (256 * (2 * below + count[level]) + 1024) / 2048;  // rounded
      below += count[level];
    }
    return t;
  }();
  return thresholds;
}

class DitheredPictures : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit DitheredPictures(int dotsPerInch) : dotsPerInch_(dotsPerInch) {}

  QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
    const QTextImageFormat image = format.toImageFormat();
    // Multiplying document units by dotsPerInch over Qt's default resolution gives device pixels:
    // 96 units at 200 dpi with a default of 96 give 200.
    const qreal scale = qreal(dotsPerInch_) / qt_defaultDpiY();
    QSizeF size(image.width(), image.height());
    if (size.width() <= 0 || size.height() <= 0) {
      const QImage& original = source(doc, image.name());
      size = QSizeF(original.width(), original.height());
    }
    return size * scale;
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override {
    const QImage& original = source(doc, format.toImageFormat().name());
    const QSize size = rect.toAlignedRect().size();
    if (original.isNull() || size.isEmpty()) return;
    // The source is scaled smoothly onto white, so transparent areas end up white; each pixel then
    // turns black when its grey is below its matrix cell's threshold, the matrix repeating every
    // 32 pixels from the picture's top-left corner.
    QImage grey(size, QImage::Format_RGB32);
    grey.fill(Qt::white);
    {
      QPainter p(&grey);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(QPoint(0, 0), size), original);
    }
    QImage mono(size, QImage::Format_RGB32);
    const TDitherMatrix& matrix = ditherMatrix();
    const std::array<int, 32>& threshold = greyThresholds();
    for (int y = 0; y < size.height(); ++y) {
      const QRgb* in = reinterpret_cast<const QRgb*>(grey.constScanLine(y));
      QRgb* out = reinterpret_cast<QRgb*>(mono.scanLine(y));
      const auto& row = matrix[size_t(y % 32)];
      for (int x = 0; x < size.width(); ++x)
        out[x] = qGray(in[x]) < threshold[row[size_t(x % 32)]] ? 0xFF000000 : 0xFFFFFFFF;
    }
    painter->drawImage(rect.topLeft(), mono);
  }

 private:
  // Pictures are cached by name for the life of this handler, which lives with one Layout; an
  // undecodable resource is cached as a null QImage, which drawObject skips.
  const QImage& source(QTextDocument* doc, const QString& name) {
    auto it = images_.find(name);
    if (it == images_.end()) {
      const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(name));
      QImage image;
      if (resource.userType() == QMetaType::QByteArray) image.loadFromData(resource.toByteArray());
      else if (resource.canConvert<QImage>()) image = resource.value<QImage>();
      it = images_.emplace(name, image).first;
    }
    return it->second;
  }

  int dotsPerInch_;
  std::map<QString, QImage> images_;
};

}  // namespace

// A copy of the document laid out for one page size at the painter's
// resolution, with the first position of every page that holds a line.
struct TPagePainter::Layout {
  QSize pageSize;
  QImage canvas;  // the layout's device and the page's drawing surface
  std::unique_ptr<QTextDocument> doc;
  std::unique_ptr<DitheredPictures> pictures;
  struct Page {
    int index;     // page number in the layout, from 0
    int position;  // its first document position
  };
  std::vector<Page> pages;
};

TPagePainter::TPagePainter(const QTextDocument& document, int dotsPerInch)
    : document_(document), dotsPerInch_(dotsPerInch) {}

TPagePainter::~TPagePainter() = default;

void TPagePainter::invalidate() { layout_.reset(); }

int TPagePainter::paintPage(QImage& page, const QRect& rect, int start) {
  if (page.format() != QImage::Format_Mono) throw std::invalid_argument("pages are painted into QImage::Format_Mono");
  if (rect.isEmpty()) return 0;
  if (!layout_ || layout_->pageSize != rect.size()) {
    auto l = std::make_unique<Layout>();
    l->pageSize = rect.size();
    l->canvas = QImage(rect.size(), QImage::Format_RGB32);
    // The canvas carries the painter's resolution so the layout measures fonts for it: 200 dpi
    // gives lround(200 / 0.0254) = 7874 dots per metre.
    const int dotsPerMeter = int(std::lround(dotsPerInch_ / 0.0254));
    l->canvas.setDotsPerMeterX(dotsPerMeter);
    l->canvas.setDotsPerMeterY(dotsPerMeter);
    l->doc.reset(document_.clone());
    QTextDocument& doc = *l->doc;
    // Every character black and aliased; no backgrounds.
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    black.setBackground(Qt::NoBrush);
    black.setFontStyleStrategy(QFont::NoAntialias);
    all.mergeCharFormat(black);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      QTextCursor c(block);
      c.mergeBlockCharFormat(black);
    }
    QFont font = doc.defaultFont();
    font.setStyleStrategy(QFont::NoAntialias);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    // Wrapping anywhere when needed keeps a word wider than the page from running past its right
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setDocumentMargin(0);
    doc.documentLayout()->setPaintDevice(&l->canvas);
    l->pictures = std::make_unique<DitheredPictures>(dotsPerInch_);
    doc.documentLayout()->registerHandler(QTextFormat::ImageObject, l->pictures.get());
    // A page size makes Qt's layout paginate, so the line positions read below already include its
    // page breaks.
    doc.setPageSize(QSizeF(rect.size()));
    doc.documentLayout()->documentSize();  // lays out the whole text

    const qreal height = rect.height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
      const QTextLayout* lines = block.layout();
      for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        // A line belongs to the page its top, nudged down half a pixel, falls on: with pages 1100
        // high, a line at 2200 is on page 2 and one at 1099.6 on page 1. Only the first line of
        // each higher page index is kept, so pages stays sorted by index and by position.
        const int index = int(std::floor((top + line.y() + 0.5) / height));
        if (l->pages.empty() || index > l->pages.back().index)
          l->pages.push_back({index, block.position() + line.textStart()});
      }
    }
    layout_ = std::move(l);
  }

  Layout& l = *layout_;
  if (l.pages.empty() || start < 0 || start >= l.doc->characterCount()) return 0;
  // upper_bound finds the first page starting after start, and the one before it holds start: with
  // pages at 0, 340 and 900, start 500 paints the page at 340 and returns 900.
  auto next = std::upper_bound(l.pages.begin(), l.pages.end(), start,
                               [](int position, const Layout::Page& p) { return position < p.position; });
  const Layout::Page& current = *std::prev(next);

  l.canvas.fill(Qt::white);
  {
    QPainter painter(&l.canvas);
    // Shifting the painter up by whole pages puts the wanted page at the canvas's top; the clip
    // keeps the neighbouring pages' lines out.
    const qreal top = current.index * qreal(rect.height());
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, rect.width(), rect.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(context.clip);
    l.doc->documentLayout()->draw(&painter, context);
  }

  // Dark pixels become black ones of the page.
  const bool blackIsOne = page.colorCount() < 2 || qGray(page.color(1)) < qGray(page.color(0));
  // Only the part of rect inside the page image is copied; canvas pixels are addressed relative to
  // rect.
  const QRect target = rect.intersected(page.rect());
  for (int y = target.top(); y <= target.bottom(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(l.canvas.constScanLine(y - rect.top()));
    uchar* out = page.scanLine(y);
    for (int x = target.left(); x <= target.right(); ++x) {
      if (qGray(in[x - rect.left()]) >= 128) continue;
      // Format_Mono keeps the leftmost pixel in a byte's highest bit: x = 10 is bit 0x20 of byte
      // 1.
      const uchar bit = uchar(0x80 >> (x & 7));
      if (blackIsOne) out[x >> 3] |= bit;
      else out[x >> 3] &= uchar(~bit);
    }
  }
  return next == l.pages.end() ? 0 : next->position;
}

}  // namespace qvx

#include "PagePainter.moc"
