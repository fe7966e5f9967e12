/*
 * Wraps a QTextDocument together with the page layout, zoom, word wrap and merge-field settings an
 * editor needs, plus a TPagePainter that paints pages from it. The painter is invalidated on each
 * content change, load and clear. The view setters emit viewChanged only when a value actually
 * changes.
 */
#include "richtext/FaxRichDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <stdexcept>

#include "richtext/PagePainter.h"
#include "richtext/Rtf.h"

namespace qvx {

TFaxRichDocument::TFaxRichDocument(QObject* parent)
    : QObject(parent), document_(new QTextDocument(this)), painter_(std::make_unique<TPagePainter>(*document_)) {
  // Edits made through any cursor reach the painter through this signal.
  connect(document_, &QTextDocument::contentsChanged, this, [this] { painter_->invalidate(); });
}

TFaxRichDocument::~TFaxRichDocument() = default;

void TFaxRichDocument::loadRtf(const QByteArray& rtf) {
  // readRtf fills in this layout; it replaces the current layout only after a successful read.
  TPageLayout page;
  try {
    readRtf(rtf, *document_, &page);
  } catch (...) {
    // A partly read text is cleared before the error is passed on, so a failed load leaves the
    // document empty.
    clear();
    throw;
  }
  setPageLayout(page);
  painter_->invalidate();
}

QByteArray TFaxRichDocument::saveRtf() const { return writeRtf(*document_, page_); }

void TFaxRichDocument::loadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
  loadRtf(file.readAll());
}

void TFaxRichDocument::saveFile(const QString& path) const {
  QSaveFile file(path);
  // The checks stop at the first failing step, and the error text comes from that step.
  if (!file.open(QIODevice::WriteOnly) || file.write(saveRtf()) < 0 || !file.commit())
    throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

void TFaxRichDocument::clear() {
  document_->clear();
  painter_->invalidate();
}

QString TFaxRichDocument::plainText() const {
  QString text;
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    // Blocks are joined by newlines with none after the last, so paragraphs "a" and "b" give
    // "a\nb".
    if (block != document_->begin()) text += QLatin1Char('\n');
    for (QChar c : block.text()) {
      if (c == QChar::LineSeparator) text += QLatin1Char('\n');
      else if (c != QChar::ObjectReplacementCharacter && c != QChar(0x200B)) text += c;
    }
  }
  return text;
}

void TFaxRichDocument::setPageLayout(const TPageLayout& page) {
  if (page == page_) return;
  page_ = page;
  emit viewChanged();
}

void TFaxRichDocument::setZoom(int percent) {
  // A zero or negative zoom is ignored and the old value is kept.
  if (percent == zoom_ || percent <= 0) return;
  zoom_ = percent;
  emit viewChanged();
}

void TFaxRichDocument::setWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  emit viewChanged();
}

TWritingAttributes TFaxRichDocument::writingAttributes(const QTextCursor& cursor) const {
  return qvx::writingAttributes(cursor.charFormat());
}

void TFaxRichDocument::setWritingAttributes(QTextCursor& cursor, const TWritingAttributes& attributes) {
  mergeCharFormat(cursor, charFormat(attributes));
}

void TFaxRichDocument::mergeCharFormat(QTextCursor& cursor, const QTextCharFormat& format) {
  cursor.mergeCharFormat(format);
  // Without a selection, a paragraph of length 1 holds only its end mark; its block character
  // format is changed as well.
  if (!cursor.hasSelection() && cursor.block().length() == 1) cursor.mergeBlockCharFormat(format);
}

TParagraphAttributes TFaxRichDocument::paragraphAttributes(const QTextCursor& cursor) const {
  return qvx::paragraphAttributes(cursor.blockFormat());
}

void TFaxRichDocument::setParagraphAttributes(QTextCursor& cursor, const TParagraphAttributes& attributes) {
  // Starting from an empty format means the merge changes only the properties
  // applyParagraphAttributes sets.
  QTextBlockFormat format;
  applyParagraphAttributes(format, attributes);
  cursor.mergeBlockFormat(format);
}

void TFaxRichDocument::setPageBreak(QTextCursor& cursor, bool on) {
  // The attributes read at the cursor's paragraph are written back with only pageBreak changed, to
  // every paragraph the selection touches.
  TParagraphAttributes attributes = paragraphAttributes(cursor);
  attributes.pageBreak = on;
  setParagraphAttributes(cursor, attributes);
}

void TFaxRichDocument::insertMergeField(QTextCursor& cursor, const TMergeField& field) {
  std::optional<QString> value;
  // The field's name is shown when values are off, when no provider is set, or when the provider
  // returns no value.
  if (showValues_ && values_) value = values_(field.number);
  qvx::insertMergeField(cursor, field, value.value_or(field.name));
}

void TFaxRichDocument::setFieldValueProvider(TFieldValueProvider provider) { values_ = std::move(provider); }

void TFaxRichDocument::setShowFieldValues(bool values) {
  showValues_ = values;
  // Fields already in the text are redrawn at once, showing names or values.
  refreshMergeFields();
}

void TFaxRichDocument::refreshMergeFields() { showMergeFields(*document_, showValues_, values_); }

int TFaxRichDocument::paintPage(QImage& page, const QRect& rect, int start) {
  return painter_->paintPage(page, rect, start);
}

}  // namespace qvx
