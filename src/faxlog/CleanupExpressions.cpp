/*
 * Builds xBase conditions with QString::arg: a date cutoff on DATESENT or DATEREC, and a field
 * test that is equality or substring ($). Example: MatchExpression("PHONE", " 555 ", false) gives
 * "555"$ALLTRIM(UPPER(PHONE)).
 */
#include "faxlog/CleanupExpressions.h"

namespace qvx::faxlog {

QString BeforeDateExpression(const QDate& date, bool outgoing) {
  const QString field = outgoing ? "DATESENT" : "DATEREC";
  return QString("(%1<CTOD(\"%2\")) .and. (.not. EMPTY(%1))")
      .arg(field, date.toString("MM/dd/yyyy"));
}

QString MatchExpression(const QString& field, const QString& text, bool exact) {
  QString value = text.trimmed().toUpper();
  value.remove('"');
  if (exact) return QString("ALLTRIM(UPPER(%1))==\"%2\"").arg(field, value);
  return QString("\"%1\"$ALLTRIM(UPPER(%2))").arg(value, field);
}

}  // namespace qvx::faxlog
