#pragma once
// Where a fax page goes on a printed sheet and how large it is drawn, and
// the header and footer lines; plain arithmetic and QPainter, for any paint
// device.
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace qvx {

enum TFaxPrintScale { psNone, psFitToPage };

// Fax pages per sheet with multi-page printing: 4 in portrait, 2 in landscape.
inline int PagesPerSheet(bool landscape) { return landscape ? 2 : 4; }

// Whether page `index` of the range (0 the first) starts a new sheet.
bool StartsSheet(int index, bool multiPage, bool landscape);

// The rectangle of page `index` of the range on a sheet of `sheet`: the whole
// sheet, or with multi-page its quarter (portrait: top left, top right,
// bottom left, bottom right) or half (landscape: left, right); 2 pixels in
// on each side.
QRect SheetSlot(const QRect& sheet, int index, bool multiPage, bool landscape);

// The size a page bitmap is drawn at inside `slot` (what the header and
// footer leave of it). Fit to page: the page's nominal width (1728, or 2048
// for a wider bitmap) spans 93 % of the slot's width and its height the
// slot's full height; a bitmap cropped narrower than the page keeps its
// share of that width. True size: 200 dots per inch at the device's `dpi`,
// the height cut to the slot.
QSize OutputSize(const QRect& slot, const QSize& bitmap, TFaxPrintScale scale, int dpi);

// A header or footer line: its text (codes expanded by the caller), font,
// and the height the text took when last drawn.
struct TQvxFaxPrinterMargin {
  QString Caption;
  bool Enabled = false;
  QFont Font;
  int TextHeight = 0;
};

// The font a margin prints in: with multi-page, half its point size
// (halved toward zero).
QFont MarginFont(const QFont& font, bool multiPage);

// Draws `text` at the top of `slot` with a rule under it and moves the
// slot's top below the rule; records the text height in `margin`.
void DrawHeader(QPainter& painter, QRect& slot, TQvxFaxPrinterMargin& margin, const QString& text,
                bool multiPage);
// The same at the bottom, the rule above the text; moves the slot's bottom up.
void DrawFooter(QPainter& painter, QRect& slot, TQvxFaxPrinterMargin& margin, const QString& text,
                bool multiPage);

}  // namespace qvx
