/*
 * Converts lengths between twips and QTextDocument units through Qt's default resolution, and
 * translates the editors' paragraph and writing attributes to and from Qt's block and character
 * formats.
 */
#include "richtext/RichFormats.h"

#include <cmath>

// Qt's default resolution: the unit of the lengths QTextDocument stores; the
// layout scales them by the device's resolution divided by this one.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace qvx {

// At a default resolution of 96, 1440 twips give 96 units and 720 give 48; unitsToTwips rounds
// back, so 48 units give 720.
qreal twipsToUnits(int twips) { return twips * qreal(qt_defaultDpiY()) / 1440.0; }
int unitsToTwips(qreal units) { return int(std::lround(units * 1440.0 / qt_defaultDpiY())); }

TParagraphAttributes paragraphAttributes(const QTextBlockFormat& format) {
  TParagraphAttributes a;
  a.leftIndent = unitsToTwips(format.leftMargin());
  // Qt's text indent is relative to the left margin, while firstIndent is measured from the text
  // area's edge: a margin of 720 twips and an indent of -360 give 360.
  a.firstIndent = a.leftIndent + unitsToTwips(format.textIndent());
  a.rightIndent = unitsToTwips(format.rightMargin());
  a.spaceBefore = unitsToTwips(format.topMargin());
  a.spaceAfter = unitsToTwips(format.bottomMargin());
  switch (format.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight:
      a.lineHeightRule = lhAtLeast;
      a.lineHeight = unitsToTwips(format.lineHeight());
      break;
    case QTextBlockFormat::FixedHeight:
      a.lineHeightRule = lhExactly;
      a.lineHeight = unitsToTwips(format.lineHeight());
      break;
    case QTextBlockFormat::ProportionalHeight:
      a.lineHeightRule = lhMultiple;
      // Qt's percentage becomes 240ths of a line: 100 gives 240, 150 gives 360. Other height types
      // leave lhAuto and a height of 0.
      a.lineHeight = int(std::lround(format.lineHeight() * 240.0 / 100.0));
      break;
    default:
      break;
  }
  const Qt::Alignment h = format.alignment() & Qt::AlignHorizontal_Mask;
  // Only one horizontal alignment is kept; when several flags are set, right wins over centre and
  // centre over justify.
  a.alignment = h & Qt::AlignRight ? Qt::AlignRight
                : h & Qt::AlignHCenter ? Qt::AlignHCenter
                : h & Qt::AlignJustify ? Qt::AlignJustify
                                       : Qt::AlignLeft;
  a.pageBreak = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
  return a;
}

void applyParagraphAttributes(QTextBlockFormat& format, const TParagraphAttributes& a) {
  format.setLeftMargin(twipsToUnits(a.leftIndent));
  format.setTextIndent(twipsToUnits(a.firstIndent - a.leftIndent));
  format.setRightMargin(twipsToUnits(a.rightIndent));
  format.setTopMargin(twipsToUnits(a.spaceBefore));
  format.setBottomMargin(twipsToUnits(a.spaceAfter));
  // A height of 0 or less means single spacing whatever the rule says.
  switch (a.lineHeight > 0 ? a.lineHeightRule : lhAuto) {
    case lhAuto:
      format.setLineHeight(0, QTextBlockFormat::SingleHeight);
      break;
    case lhAtLeast:
      format.setLineHeight(twipsToUnits(a.lineHeight), QTextBlockFormat::MinimumHeight);
      break;
    case lhExactly:
      format.setLineHeight(twipsToUnits(a.lineHeight), QTextBlockFormat::FixedHeight);
      break;
    case lhMultiple:
      format.setLineHeight(a.lineHeight * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
      break;
  }
  format.setAlignment(a.alignment);
  format.setPageBreakPolicy(a.pageBreak ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
}

QString fontFamily(const QTextCharFormat& format) {
  const QStringList families = format.fontFamilies().toStringList();
  return families.isEmpty() ? QString() : families.front();
}

TWritingAttributes writingAttributes(const QTextCharFormat& format) {
  TWritingAttributes a;
  a.fontName = fontFamily(format);
  a.pointSize = format.fontPointSize();
  // Only weights from Bold upward count as bold; DemiBold does not.
  a.bold = format.fontWeight() >= QFont::Bold;
  a.italic = format.fontItalic();
  a.underline = format.fontUnderline();
  return a;
}

QTextCharFormat charFormat(const TWritingAttributes& a) {
  QTextCharFormat f;
  // Name and size are set only when given, but bold, italic and underline are always set, on or
  // off.
  if (!a.fontName.isEmpty()) f.setFontFamilies(QStringList{a.fontName});
  if (a.pointSize > 0) f.setFontPointSize(a.pointSize);
  f.setFontWeight(a.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(a.italic);
  f.setFontUnderline(a.underline);
  return f;
}

}  // namespace qvx
