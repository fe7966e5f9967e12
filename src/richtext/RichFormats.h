#pragma once
// The attributes the editors read and set, in twips (1/1440 inch), and how
// they map onto QTextDocument's formats. QTextDocument keeps lengths in
// "document units" (pixels of Qt's default resolution), which the layout
// scales to whatever device it lays out for; the conversions live here.
#include <QColor>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <Qt>

namespace qvx {

// Twips and points against document units.
qreal twipsToUnits(int twips);
int unitsToTwips(qreal units);

// How a paragraph's line height is meant: RTF's \sl with \slmult.
enum TLineHeightRule {
  lhAuto,      // single spacing from the fonts; lineHeight unused
  lhAtLeast,   // lineHeight twips or more (RTF \slN, N > 0)
  lhExactly,   // exactly lineHeight twips (RTF \sl-N)
  lhMultiple,  // lineHeight / 240 lines (RTF \slN\slmult1)
};

// A paragraph's attributes. firstIndent is where the first line begins,
// measured like leftIndent from the left edge of the text area (equal to
// leftIndent when the first line is not indented differently).
struct TParagraphAttributes {
  int firstIndent = 0;
  int leftIndent = 0;
  int rightIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  int lineHeight = 0;
  TLineHeightRule lineHeightRule = lhAuto;
  Qt::Alignment alignment = Qt::AlignLeft;
  bool pageBreak = false;  // the paragraph starts a new page

  bool operator==(const TParagraphAttributes&) const = default;
};

TParagraphAttributes paragraphAttributes(const QTextBlockFormat& format);
// Sets every attribute on `format` (the others it holds stay).
void applyParagraphAttributes(QTextBlockFormat& format, const TParagraphAttributes& attributes);

// A page in twips: its size and the four margins of the text area.
struct TPageLayout {
  int width = 12240;
  int height = 15840;
  int left = 720;
  int top = 720;
  int right = 720;
  int bottom = 720;

  bool operator==(const TPageLayout&) const = default;
};

// The writing attributes of the editors' toolbars. An empty fontName or a
// size of 0 leaves that attribute as it is when applied.
struct TWritingAttributes {
  QString fontName;
  qreal pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  bool operator==(const TWritingAttributes&) const = default;
};

TWritingAttributes writingAttributes(const QTextCharFormat& format);
QTextCharFormat charFormat(const TWritingAttributes& attributes);

// The font family a character format names (the first of its families).
QString fontFamily(const QTextCharFormat& format);

}  // namespace qvx
