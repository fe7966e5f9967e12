#pragma once
// Merge fields: placeholders of a cover sheet template with a number and a
// name text ("[RECIPIENT]", ...) that show either their names or values the
// program supplies by number. In the document a field is a run of characters
// whose format carries the field's number, name and an id of its own (so
// two fields side by side stay two); the run's text is what the field shows.
#include <QString>
#include <QTextCharFormat>
#include <functional>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace qvx {

struct TMergeField {
  int number = 0;
  QString name;
};

// The fields the templates offer, by number.
inline constexpr struct {
  int number;
  const char* name;
} kMergeFields[] = {{1, "[RECIPIENT]"}, {2, "[FAX#]"}, {3, "[SUBJECT]"}, {4, "[DATE]"}, {5, "[TIME]"}};

// A value shown is cut to this many characters.
inline constexpr int kMaxFieldValueLength = 100;

// The field a character format belongs to, if any.
std::optional<TMergeField> mergeField(const QTextCharFormat& format);
// The id that tells one field's run from its neighbour's; 0 outside fields.
qint64 mergeFieldId(const QTextCharFormat& format);
// `base` made into the format of a new field (with a fresh id).
QTextCharFormat mergeFieldFormat(const QTextCharFormat& base, const TMergeField& field);
// `format` without any field properties.
QTextCharFormat withoutMergeField(QTextCharFormat format);

// The text a field shows for a value: cut to kMaxFieldValueLength, and an
// invisible zero-width space for an empty value so the field stays in the
// text.
QString fieldDisplayText(const QString& value);

// Asks the program for a field's value by number; no answer shows the name.
using TFieldValueProvider = std::function<std::optional<QString>(int number)>;

// Inserts a field at the cursor showing `shown` (fieldDisplayText), in the
// cursor's character format. The cursor ends after the field, writing in
// that format without the field.
void insertMergeField(QTextCursor& cursor, const TMergeField& field, const QString& shown);

// Every field of the document shows its name, or its value from `values`.
void showMergeFields(QTextDocument& document, bool showValues, const TFieldValueProvider& values);

}  // namespace qvx
