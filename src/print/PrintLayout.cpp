/*
 * Places fax pages on printed sheets and sizes them. StartsSheet decides when a new sheet begins,
 * and SheetSlot gives the page's rectangle on that sheet. DrawHeader and DrawFooter draw the
 * margin lines and shrink that rectangle, which is passed by reference. OutputSize then sizes the
 * bitmap within whatever the margins leave.
 */
#include "print/PrintLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qvx {

namespace {

// Computes a*b/c rounded half up for positive values, in 64 bits so that the product cannot
// overflow; a zero divisor gives 0 instead of a division fault.
int mulDiv(int64_t a, int64_t b, int64_t c) {
  return c ? int((a * b + c / 2) / c) : 0;  // rounded, as the printer's multiply-divide
}

}  // namespace

bool StartsSheet(int index, bool multiPage, bool landscape) {
  if (index == 0) return true;
  // Index 0 always starts a sheet. Without multi-page every page does; with it, every 4th page
  // (portrait) or every 2nd page (landscape) does, so in portrait indices 0 and 4 start sheets.
  return !multiPage || index % PagesPerSheet(landscape) == 0;
}

QRect SheetSlot(const QRect& sheet, int index, bool multiPage, bool landscape) {
  // right and bottom are exclusive edges; the returned QRect takes one less because its
  // bottom-right corner is inclusive. For a sheet at 0 that is 1000 wide, the slot spans x 2 to
  // 997.
  int left = sheet.left(), top = sheet.top(), right = sheet.left() + sheet.width(),
      bottom = sheet.top() + sheet.height();
  if (multiPage) {
    const int halfWidth = sheet.width() / 2, halfHeight = sheet.height() / 2;
    right = left + halfWidth;
    if (!landscape) bottom = top + halfHeight;
    // In landscape k still runs from 0 to 3, so odd indices take the right half and even indices
    // the left half.
    const int k = index % 4;
    if (k == 1 || k == 3) {
      left = sheet.left() + halfWidth;
      right = sheet.left() + sheet.width();
    }
    if (!landscape && (k == 2 || k == 3)) {
      top = sheet.top() + halfHeight;
      bottom = sheet.top() + sheet.height();
    }
  }
  // Edges as the rectangle's outer bounds, 2 pixels in on each side.
  return QRect(QPoint(left + 2, top + 2), QPoint(right - 2 - 1, bottom - 2 - 1));
}

QSize OutputSize(const QRect& slot, const QSize& bitmap, TFaxPrintScale scale, int dpi) {
  if (scale == psFitToPage) {
    // Example: in a 1000-wide slot the full width is 930. A 1728 bitmap gets 930, a cropped 1500
    // bitmap gets round(930*1500/1728) = 807, and a 2400 bitmap is its own nominal width, so it
    // also gets 930.
    const int nominal = bitmap.width() <= 1728 ? 1728 : std::max(2048, bitmap.width());
    const int fullWidth = int(slot.width() * 0.93);
    return {mulDiv(fullWidth, bitmap.width(), nominal), slot.height()};
  }
  // At 600 dpi a 1728x2200 bitmap becomes 5184x6600; only the height is then capped by the slot.
  return {mulDiv(bitmap.width(), dpi, 200), std::min(mulDiv(bitmap.height(), dpi, 200), slot.height())};
}

QFont MarginFont(const QFont& font, bool multiPage) {
  QFont f = font;
  if (multiPage) {
    // A font sized in pixels has no positive point size, so its pixel size is halved instead; the
    // max keeps either size at 1 or more.
    if (f.pointSize() > 0)
      f.setPointSize(std::max(1, f.pointSize() / 2));
    else if (f.pixelSize() > 0)
      f.setPixelSize(std::max(1, f.pixelSize() / 2));
  }
  return f;
}

namespace {

int drawMarginText(QPainter& painter, const QRect& slot, int top, TQvxFaxPrinterMargin& margin,
                   const QString& text, bool multiPage) {
  const QFont font = MarginFont(margin.Font, multiPage);
  painter.setFont(font);
  const int h = QFontMetrics(font, painter.device()).height();
  margin.TextHeight = h;
  const QRect box(slot.left(), top, slot.width(), h);
  painter.save();
  // The clip keeps text wider or taller than its box from painting into the page area.
  painter.setClipRect(box);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  painter.restore();
  return h;
}

void drawRule(QPainter& painter, const QRect& slot, int y) {
  // Pen width 0 is a cosmetic pen, so the rule is one device pixel thick at any resolution.
  painter.setPen(QPen(Qt::black, 0));
  painter.drawLine(slot.left(), y, slot.right(), y);
}

}  // namespace

void DrawHeader(QPainter& painter, QRect& slot, TQvxFaxPrinterMargin& margin, const QString& text,
                bool multiPage) {
  const int h = drawMarginText(painter, slot, slot.top(), margin, text, multiPage);
  // Example: with slot top 10 and text height 40, the text covers rows 10 to 49, the rule is at 52
  // and the page area starts at 53.
  const int rule = slot.top() + h + 2;
  drawRule(painter, slot, rule);
  slot.setTop(rule + 1);
}

void DrawFooter(QPainter& painter, QRect& slot, TQvxFaxPrinterMargin& margin, const QString& text,
                bool multiPage) {
  // The height is measured here with the same font drawMarginText uses, because the text's top
  // depends on it.
  const QFont font = MarginFont(margin.Font, multiPage);
  const int h = QFontMetrics(font, painter.device()).height();
  // Example: with slot.bottom() 999 and h 40, the text covers rows 960 to 999, the rule is at 958
  // and the slot ends at 956.
  const int bottom = slot.bottom() + 1;
  drawMarginText(painter, slot, bottom - h, margin, text, multiPage);
  const int rule = bottom - h - 2;
  drawRule(painter, slot, rule);
  slot.setBottom(rule - 1 - 1);
}

}  // namespace qvx
