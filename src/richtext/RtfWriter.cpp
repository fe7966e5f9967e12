// The RTF writer: font and colour tables in order of first use, then one
// line per paragraph: its attributes, its own character format, and each
// run of text as a group with the run's format. Text beyond ASCII is
// written as \uN with "?" for readers without Unicode.
#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <cmath>
#include <vector>

#include "richtext/MergeFields.h"
#include "richtext/Rtf.h"

namespace qvx {
namespace {

// Builds the RTF text in out_. run() calls collect() before writing anything, so the font and
// colour tables are complete before the first paragraph refers to them. Asking for a known font or
// colour again returns its existing index, so the second pass gives the same numbers.
class Writer {
 public:
  Writer(const QTextDocument& document, const TPageLayout& page) : doc_(document), page_(page) {}
  QByteArray run();

 private:
  int fontIndex(const QTextCharFormat& format);
  int colorIndex(const QColor& color);
  void collect();
  void paragraph(const QTextBlock& block);
  QByteArray charWords(const QTextCharFormat& format);
  void run(const QTextFragment& fragment);
  void picture(const QTextImageFormat& format);
  void text(const QString& s);

  const QTextDocument& doc_;
  const TPageLayout& page_;
  // A font's position in this list is its \fN number. Entry 0 is the document's default font,
  // because collect() asks for it first, and this matches \deff0.
  QStringList fonts_;
  // Holds 24-bit RGB values. Element i is written as colour i+1, because the table starts with an
  // empty "automatic" entry.
  std::vector<QRgb> colors_;
  QByteArray out_;
};

int Writer::fontIndex(const QTextCharFormat& format) {
  // A format without a family shares the default font's entry. Families are matched by exact
  // string.
  QString family = fontFamily(format);
  if (family.isEmpty()) family = doc_.defaultFont().family();
  qsizetype index = fonts_.indexOf(family);
  if (index < 0) {
    fonts_.append(family);
    index = fonts_.size() - 1;
  }
  return int(index);
}

int Writer::colorIndex(const QColor& color) {
  // Drops the alpha byte, so the stored value and the comparison use only red, green and blue.
  const QRgb rgb = color.rgb() & 0xFFFFFF;
  for (size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == rgb) return int(i) + 1;  // entry 0 is "automatic"
  colors_.push_back(rgb);
  return int(colors_.size());
}

// The tables in order of first use, so that the same document always gives
// the same text.
void Writer::collect() {
  // An empty format falls back to the default family, which puts it at index 0.
  fontIndex(QTextCharFormat());
  for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
    // charWords is called only to register fonts and colours, and its text is discarded. This walk
    // must reach every format that paragraph() and run() later write, or an index would be created
    // after the tables are written.
    charWords(block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) charWords(it.fragment().charFormat());
  }
}

QByteArray Writer::charWords(const QTextCharFormat& f) {
  QByteArray w = "\\f" + QByteArray::number(fontIndex(f));
  qreal points = f.fontPointSize();
  if (points <= 0) points = doc_.defaultFont().pointSizeF();
  // RTF sizes are in half-points, clamped to at least 2. For example, 10.5 pt gives \fs21, and 0.4
  // pt gives lround(0.8)=1, which becomes 2.
  w += "\\fs" + QByteArray::number(std::max(2, int(std::lround(points * 2))));
  if (f.fontWeight() >= QFont::Bold) w += "\\b";
  if (f.fontItalic()) w += "\\i";
  if (f.fontUnderline()) w += "\\ul";
  if (f.fontStrikeOut()) w += "\\strike";
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) w += "\\super";
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) w += "\\sub";
  // A colour is written only when the format sets a real brush. Without \cf or \chcbpat, the
  // \plain before the words leaves the colour automatic.
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    w += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    w += "\\chcbpat" + QByteArray::number(colorIndex(f.background().color()));
  return w;
}

QByteArray Writer::run() {
  collect();
  const QByteArray deftab = QByteArray::number(unitsToTwips(doc_.defaultTextOption().tabStopDistance()));
  out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab" + deftab + "\n{\\fonttbl";
  for (qsizetype i = 0; i < fonts_.size(); ++i) {
    out_ += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
    // Family names pass through text(), so braces and backslashes in a name are escaped.
    text(fonts_[i]);
    out_ += ";}";
  }
  // The lone ";" straight after \colortbl is the empty entry 0 that colorIndex() counts past.
  out_ += "}\n{\\colortbl;";
  for (QRgb rgb : colors_)
    out_ += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
            QByteArray::number(qBlue(rgb)) + ";";
  out_ += "}\n";
  out_ += "\\paperw" + QByteArray::number(page_.width) + "\\paperh" + QByteArray::number(page_.height) + "\\margl" +
          QByteArray::number(page_.left) + "\\margr" + QByteArray::number(page_.right) + "\\margt" +
          QByteArray::number(page_.top) + "\\margb" + QByteArray::number(page_.bottom) + "\n";
  for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) paragraph(block);
  out_ += "}\n";
  return out_;
}

void Writer::paragraph(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  const TParagraphAttributes a = paragraphAttributes(format);
  // \pard resets paragraph properties, so nothing carries over from the previous paragraph.
  QByteArray w = "\\pard";
  if (a.alignment == Qt::AlignRight) w += "\\qr";
  else if (a.alignment == Qt::AlignHCenter) w += "\\qc";
  else if (a.alignment == Qt::AlignJustify) w += "\\qj";
  auto length = [&](const char* word, int twips) {
    // Zero values are left out and take the reader's default of zero.
    if (twips) w += QByteArray("\\") + word + QByteArray::number(twips);
  };
  length("li", a.leftIndent);
  length("ri", a.rightIndent);
  // \fi is relative to \li. For example, a first indent of 720 with a left indent of 360 gives
  // \fi360.
  length("fi", a.firstIndent - a.leftIndent);
  length("sb", a.spaceBefore);
  length("sa", a.spaceAfter);
  if (a.lineHeight > 0 && a.lineHeightRule != lhAuto) {
    // A negative \sl means exact spacing, and a positive one with \slmult0 means at least. For
    // example, exactly 240 gives \sl-240\slmult0. Under the multiple rule, \slmult1 is written
    // instead.
    w += "\\sl" + QByteArray::number(a.lineHeightRule == lhExactly ? -a.lineHeight : a.lineHeight);
    w += a.lineHeightRule == lhMultiple ? "\\slmult1" : "\\slmult0";
  }
  if (a.pageBreak) w += "\\pagebb";
  for (const QTextOption::Tab& tab : format.tabPositions()) {
    if (tab.type == QTextOption::RightTab) w += "\\tqr";
    else if (tab.type == QTextOption::CenterTab) w += "\\tqc";
    else if (tab.type == QTextOption::DelimiterTab) w += "\\tqdec";
    // An alignment word, if any, must come before the \tx it applies to. Tabs of any other type
    // get no word.
    w += "\\tx" + QByteArray::number(unitsToTwips(tab.position));
  }
  // The trailing space ends the last control word, so text that begins with a letter is not read
  // as part of it.
  out_ += w + "\\plain" + charWords(block.charFormat()) + " ";

  // Runs; the runs of one merge field go into one \field group.
  qint64 openField = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const qint64 field = mergeFieldId(fragment.charFormat());
    // Runs that follow each other with the same id stay in one field group even if their formats
    // differ. A change of id closes the open group first.
    if (field != openField && openField) out_ += "}}";
    if (field && field != openField) {
      const TMergeField f = *mergeField(fragment.charFormat());
      QString name = f.name;
      // Backslashes are doubled before quotes are escaped. Escaping quotes first would double the
      // backslash added for each quote. For example, a"b becomes a\"b.
      name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
      out_ += "{\\field{\\*\\fldinst ";
      text(QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(kMergeFieldInstruction)).arg(f.number).arg(name));
      out_ += "}{\\fldrslt ";
    }
    openField = field;
    run(fragment);
  }
  // Closes a field that is still open at the end of the paragraph.
  if (openField) out_ += "}}";
  out_ += "\\par\n";
}

void Writer::run(const QTextFragment& fragment) {
  const QTextCharFormat format = fragment.charFormat();
  if (format.isImageFormat()) {
    // One object character stands for each picture of the fragment.
    for (int i = 0; i < fragment.length(); ++i) picture(format.toImageFormat());
    return;
  }
  out_ += "{\\plain" + charWords(format) + " ";  // absolute: nothing comes from the paragraph
  text(fragment.text());
  out_ += "}";
}

void Writer::picture(const QTextImageFormat& format) {
  const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(format.name()));
  QByteArray data;
  QImage image;
  if (resource.userType() == QMetaType::QByteArray) data = resource.toByteArray();
  else if (resource.canConvert<QImage>()) image = resource.value<QImage>();
  // PNG and JPEG bytes are recognised by their leading signature and embedded unchanged.
  const bool jpeg = data.startsWith("\xFF\xD8");
  if (!data.startsWith("\x89PNG") && !jpeg) {
    // Pictures that came in another way are written as PNG.
    if (image.isNull() && !data.isEmpty()) image.loadFromData(data);
    // Bytes are decoded only when the resource gave no QImage. If no image can be obtained,
    // nothing is written for this picture.
    if (image.isNull()) return;
    data.clear();
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  QBuffer buffer(&data);
  // Pixel size is read back from the bytes that will actually be embedded.
  const QSize pixels = QImageReader(&buffer).size();
  // Without an explicit size, each pixel counts as 15 twips, which is 96 per inch. For example,
  // 200 px gives 3000 twips.
  const int width = format.hasProperty(QTextFormat::ImageWidth) ? unitsToTwips(format.width()) : pixels.width() * 15;
  const int height = format.hasProperty(QTextFormat::ImageHeight) ? unitsToTwips(format.height()) : pixels.height() * 15;
  out_ += "{\\pict\\picw" + QByteArray::number(pixels.width()) + "\\pich" + QByteArray::number(pixels.height()) +
          "\\picwgoal" + QByteArray::number(width) + "\\pichgoal" + QByteArray::number(height) +
          (jpeg ? "\\jpegblip" : "\\pngblip");
  const QByteArray hex = data.toHex();
  // The hex is split into lines of 128 digits (64 bytes). RTF readers skip line breaks inside
  // picture data.
  for (qsizetype i = 0; i < hex.size(); i += 128) out_ += "\n" + hex.mid(i, 128);
  out_ += "}";
}

void Writer::text(const QString& s) {
  for (QChar c : s) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'\\': out_ += "\\\\"; break;
      case u'{': out_ += "\\{"; break;
      case u'}': out_ += "\\}"; break;
      case u'\t': out_ += "\\tab "; break;
      case 0x2028: out_ += "\\line "; break;
      case 0x00A0: out_ += "\\~"; break;
      case 0x00AD: out_ += "\\-"; break;
      case 0x2011: out_ += "\\_"; break;
      // Characters below 0x20 other than tab are dropped.
      default:
        if (u >= 0x20 && u < 0x80) out_ += char(u);
        else if (u >= 0x80) out_ += "\\u" + QByteArray::number(int(int16_t(u))) + "?";
        // other control characters are not text
    }
  }
}

}  // namespace

// A fresh Writer per call means the tables start empty each time.
QByteArray writeRtf(const QTextDocument& document, const TPageLayout& page) { return Writer(document, page).run(); }

}  // namespace qvx
