#pragma once
// The codes of a printed header or footer line: $D date, $F file name,
// $N page count, $P page number, $T time.
#include <QString>

namespace qvx {

struct TMarginValues {
  QString fileName;  // as given to the printer, full path
  int pageCount = 0;
  int page = 0;      // the page being printed
  QString date;      // today in the system's short date form
  QString time;      // now in the system's long time form
};

// The values for today and now.
TMarginValues CurrentMarginValues(const QString& fileName, int pageCount, int page);

// Replaces each code: from a "$" to the next blank (or the end) is removed
// and the value the letter after the "$" names goes in its place (nothing
// for another letter). The search goes on after the inserted value, so a
// "$" inside a value is printed as it is.
QString ExpandMarginCodes(const QString& text, const TMarginValues& values);

}  // namespace qvx
