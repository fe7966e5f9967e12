#pragma once
// Page images of the viewer: a decoded page as a QImage, turned by quarter
// turns, and shrunk by area averaging into grey levels.
#include <QColor>
#include <QImage>
#include <cstdint>

#include "faximage/MonoBitmap.h"

namespace qvx {

// A decoded page (set bits white) as a Format_Mono image of its own: colour
// 0 for black pixels, colour 1 for white ones.
QImage PageImage(const TMonoBitmap& bitmap, QColor foreground = Qt::black, QColor background = Qt::white);

// The page turned by `quarterTurns` quarter turns clockwise: one turn maps
// pixel (x, y) of a page of height H to (H - 1 - y, x), three turns map it to
// (y, W - 1 - x) for a page of width W, a half turn reverses every row and
// the order of the rows. A null image when memory runs out.
QImage RotatePage(const QImage& page, int quarterTurns);

// The page at (width * hMult / hDiv) x (height * vMult / vDiv): each pixel
// the share of white among the page pixels it covers, as index 0 (all black)
// to 255 (all white) of an 8-bit image whose colour table runs from the
// foreground to the background colour. Thin strokes stay visible as grey
// where dropping rows would lose them.
QImage ShrinkPage(const QImage& page, uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv,
                  QColor foreground, QColor background);

// The 256 colours from foreground to background.
QList<QRgb> GreyRamp(QColor foreground, QColor background);

}  // namespace qvx
