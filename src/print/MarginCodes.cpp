/*
 * Builds the values for the codes in a printed header or footer and puts them into a line of text.
 * CurrentMarginValues reads the clock and the system locale once per call. ExpandMarginCodes then
 * walks the text from left to right and replaces each code with the value its letter names.
 */
#include "print/MarginCodes.h"

#include <QDateTime>
#include <QLocale>

namespace qvx {

TMarginValues CurrentMarginValues(const QString& fileName, int pageCount, int page) {
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale = QLocale::system();
  return {fileName, pageCount, page, locale.toString(now.date(), QLocale::ShortFormat),
          locale.toString(now.time(), QLocale::LongFormat)};
}

QString ExpandMarginCodes(const QString& text, const TMarginValues& values) {
  QString out = text;
  qsizetype from = 0;
  for (;;) {
    const qsizetype dollar = out.indexOf('$', from);
    if (dollar < 0) return out;
    // The code ends before the next blank, so the blank stays in the text; a code without a
    // following blank runs to the end of the text.
    qsizetype end = out.indexOf(' ', dollar);
    if (end < 0) end = out.size();
    QString value;
    // A "$" as the last character has no letter after it, so it is removed and nothing is put in
    // its place.
    if (dollar + 1 < out.size()) {
      switch (out[dollar + 1].toUpper().unicode()) {
        case 'D': value = values.date; break;
        case 'F': value = values.fileName; break;
        case 'N': value = QString::number(values.pageCount); break;
        case 'P': value = QString::number(values.page); break;
        case 'T': value = values.time; break;
        default: break;
      }
    }
    out.replace(dollar, end - dollar, value);
    // Example: in "Page $P of $N" on page 3, "$P" (from index 5 up to the blank at 7) becomes "3",
    // and the search resumes at index 6.
    from = dollar + value.size();
  }
}

}  // namespace qvx
