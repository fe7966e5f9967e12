/*
 * Writes send outcomes into outgoing records, finds and removes received fax files, and builds a
 * record's date, time and description text for display. StoreSendResult opens an edit on the
 * caller's current record. It either posts the edit or, when any setter throws, cancels it and
 * rethrows. The four-argument overload only reads the clock and passes the texts on.
 * DeleteFaxRecord, GetDatetimeAsString and ViewDescriptionLine all act on the table's current
 * record, so the caller positions it first. ViewDescriptionLine gets its Sent or Received part
 * from GetDatetimeAsString.
 */
#include "faxlog/FaxRecords.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cctype>

#include "xbase/Table.h"

namespace qvx::faxlog {

namespace {

// Strips leading and trailing spaces only, not tabs. An empty or all-space input gives "".
// Example: "  AB " has begin 2 and end 3, so substr(2, 2) gives "AB".
std::string trimmed(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(' ');
  return std::string(s.substr(begin, end - begin + 1));
}

// The lambda takes unsigned char so that bytes above 127 do not reach std::toupper as negative
// values.
std::string upper(std::string_view s) {
  std::string u(s);
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
  return u;
}

}  // namespace

void StoreSendResult(xbase::Table& outgoing, int pages, std::string_view result,
                     std::string_view phone, std::string_view dateYyyymmdd,
                     std::string_view timeHhmm) {
  outgoing.edit();
  try {
    // Example: 150 pages is stored as 99, and -3 as 0.
    outgoing.setNumber("PAGES", LoggedPageCount(pages));
    // A blank result leaves the earlier LASTRESULT in place.
    if (!trimmed(result).empty()) outgoing.setText("LASTRESULT", result);
    outgoing.setText("PHONE", phone);
    const std::string word = upper(result);
    // The match ignores case but is otherwise exact, because result is not trimmed first: "Sent"
    // matches, " OK" does not. Other results leave SENT, DATESENT and TIMESENT as they were, so an
    // earlier success stays recorded.
    if (word == "SENT" || word == "OK") {
      outgoing.setLogical("SENT", true);
      outgoing.setDate("DATESENT", dateYyyymmdd);
      outgoing.setText("TIMESENT", timeHhmm);
    }
    outgoing.post();
  } catch (...) {
    // Discards the fields already set on this edit; the rethrow passes the original exception to
    // the caller.
    outgoing.cancel();
    throw;
  }
}

void StoreSendResult(xbase::Table& outgoing, int pages, std::string_view result,
                     std::string_view phone) {
  const QDateTime now = QDateTime::currentDateTime();
  // "yyyyMMdd" is the form the other overload hands to setDate. "hh:mm" is zero-padded 24-hour
  // time, such as "09:05", which fits the 5 characters of TIMESENT.
  StoreSendResult(outgoing, pages, result, phone, now.date().toString("yyyyMMdd").toStdString(),
                  now.time().toString("hh:mm").toStdString());
}

std::filesystem::path ReceivedFaxPath(const xbase::Table& received,
                                      const std::filesystem::path& receiveDirectory) {
  // Trimming keeps field padding out of the path. A blank FAXFILE yields receiveDirectory itself.
  return receiveDirectory / trimmed(received.text("FAXFILE"));
}

void DeleteFaxRecord(xbase::Table& table, bool received,
                     const std::filesystem::path& receiveDirectory) {
  const std::string name = received ? trimmed(table.text("FAXFILE")) : std::string();
  // The mark first: a record that cannot be marked keeps its file.
  table.deleteRecord();
  // Rules out an empty name, "." and "..", and any name containing '/'.
  const bool plainName =
      !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  if (plainName) {
    std::error_code ec;
    // The error_code overload reports instead of throwing, so the record stays marked even when
    // the file stays.
    std::filesystem::remove(receiveDirectory / name, ec);  // a failure keeps the file
  }
}

QString GetDatetimeAsString(const xbase::Table& table, bool outgoing) {
  // Received records have no SENT check and always go on to the date.
  if (outgoing && !table.logical("SENT")) return "not sent";
  const QDate date =
      QDate::fromString(QString::fromStdString(table.date(outgoing ? "DATESENT" : "DATEREC")),
                        "yyyyMMdd");
  const QString timeField = QString::fromStdString(table.text(outgoing ? "TIMESENT" : "TIMEREC"));
  // Example: an outgoing record with SENT true and a blank DATESENT gives "unknown at " plus the
  // untrimmed time field. A received record with a bad date gives an empty string.
  if (!date.isValid()) return outgoing ? "unknown at " + timeField : QString();
  // "h:mm" accepts both "9:05" and "09:05". When parsing fails, the raw field text is shown
  // instead.
  const QTime time = QTime::fromString(timeField.trimmed(), "h:mm");
  const QString timeText =
      time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : timeField;
  return QLocale().toString(date, QLocale::ShortFormat) + " at " + timeText;
}

QString ViewDescriptionLine(const xbase::Table& table, bool received, const QString& faxFile) {
  const QString gap(13, ' ');
  auto field = [&](const char* name) { return QString::fromStdString(table.text(name)); };
  if (received)
    return "From: " + field("FROM").trimmed() + gap + "Received: " + GetDatetimeAsString(table, false) + gap +
           "Fax File: " + faxFile.toLower();
  return "To: " + field("RECIPIENT") + gap + "Subject: " + field("SUBJECT") + gap +
         "Sent: " + GetDatetimeAsString(table, true);
}

}  // namespace qvx::faxlog
