/*
 * Turns runs of text into merge fields by storing a field's number, name and a unique id as custom
 * character-format properties, and reads them back. insertMergeField places a new field at a
 * cursor; showMergeFields later rewrites every field's text, finding each field as the stretch of
 * fragments that share one id.
 */
#include "richtext/MergeFields.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>
#include <vector>

namespace qvx {
namespace {

enum : int {
  kFieldNumber = QTextFormat::UserProperty + 0x4d46,
  kFieldName,
  kFieldId,
};

// Counts up from 1 across all threads, so a real field never gets id 0 and mergeFieldId can use 0
// for text outside fields.
qint64 nextFieldId() {
  static std::atomic<qint64> id{0};
  return ++id;
}

}  // namespace

std::optional<TMergeField> mergeField(const QTextCharFormat& format) {
  if (!format.hasProperty(kFieldId)) return std::nullopt;
  return TMergeField{format.intProperty(kFieldNumber), format.stringProperty(kFieldName)};
}

// A format without the id property yields an invalid QVariant, which converts to 0.
qint64 mergeFieldId(const QTextCharFormat& format) { return format.property(kFieldId).toLongLong(); }

QTextCharFormat mergeFieldFormat(const QTextCharFormat& base, const TMergeField& field) {
  QTextCharFormat format = base;
  format.setProperty(kFieldNumber, field.number);
  format.setProperty(kFieldName, field.name);
  format.setProperty(kFieldId, nextFieldId());
  return format;
}

QTextCharFormat withoutMergeField(QTextCharFormat format) {
  format.clearProperty(kFieldNumber);
  format.clearProperty(kFieldName);
  format.clearProperty(kFieldId);
  return format;
}

QString fieldDisplayText(const QString& value) {
  return value.isEmpty() ? QString(QChar(0x200B)) : value.left(kMaxFieldValueLength);
}

// Stripping the field properties first keeps a field typed right after another from inheriting its
// id; resetting the cursor afterwards keeps further typing out of the new field.
void insertMergeField(QTextCursor& cursor, const TMergeField& field, const QString& shown) {
  const QTextCharFormat plain = withoutMergeField(cursor.charFormat());
  cursor.insertText(fieldDisplayText(shown), mergeFieldFormat(plain, field));
  cursor.setCharFormat(plain);
}

void showMergeFields(QTextDocument& document, bool showValues, const TFieldValueProvider& values) {
  // Each field's run: where it is and what it is, collected first since
  // replacing text moves what follows.
  struct Run {
    int start;
    int end;
    TMergeField field;
    QTextCharFormat format;
  };
  std::vector<Run> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      const qint64 id = mergeFieldId(format);
      if (!id) continue;
      const int end = fragment.position() + fragment.length();
      // Qt may split one field over several fragments; a fragment with the last run's id that
      // starts where that run ends extends it.
      if (!runs.empty() && mergeFieldId(runs.back().format) == id && runs.back().end == fragment.position())
        runs.back().end = end;
      else
        runs.push_back({fragment.position(), end, *mergeField(format), format});
    }
  }
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  // Runs are replaced from last to first, so the positions still to do are not shifted by earlier
  // replacements.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    std::optional<QString> value;
    if (showValues && values) value = values(run->field.number);
    const QString text = fieldDisplayText(value ? *value : run->field.name);
    cursor.setPosition(run->start);
    cursor.setPosition(run->end, QTextCursor::KeepAnchor);
    if (cursor.selectedText() == text) continue;
    cursor.insertText(text, run->format);
  }
  cursor.endEditBlock();
}

}  // namespace qvx
