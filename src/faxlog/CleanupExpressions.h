#pragma once
// The xBase conditions and questions of the fax log cleanup utility.
#include <QDate>
#include <QString>

namespace qvx::faxlog {

// "(D<CTOD("mm/dd/yyyy")) .and. (.not. EMPTY(D))" with D the date field of
// the page: true for records whose date is set and earlier than the date.
QString BeforeDateExpression(const QDate& date, bool outgoing);

inline constexpr const char* kSentExpression = ".not. EMPTY(DATESENT)";
inline constexpr const char* kNotSentExpression = "EMPTY(DATESENT)";
inline constexpr const char* kAllExpression = ".true.";

// The condition of the conditions dialog on field ("FROM", "RECIPIENT" or
// "PHONE") and the typed text (taken in capitals, trimmed): equality when
// exact, else "text occurs in the field". Double quotes in the text, which
// would end the xBase string, are dropped.
QString MatchExpression(const QString& field, const QString& text, bool exact);

// "outgoing" or "received".
inline const char* FaxKind(bool outgoing) { return outgoing ? "outgoing" : "received"; }

}  // namespace qvx::faxlog
