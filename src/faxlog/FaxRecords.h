#pragma once
// Operations on single fax records that need no window: storing a send
// result, the received fax's file, deleting a record, the date and time text.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace qvx::xbase {
class Table;
}

namespace qvx::faxlog {

// PAGES holds two digits: a larger page count is stored as 99, so that the
// rest of the record still gets stored.
inline constexpr int kMaxLoggedPages = 99;
inline int LoggedPageCount(int pages) { return pages > kMaxLoggedPages ? kMaxLoggedPages : pages < 0 ? 0 : pages; }

// Stores the outcome of a send attempt into the current outgoing record and
// posts it: PAGES (see LoggedPageCount), LASTRESULT (only when the result is not blank), PHONE,
// and, when the result in capitals is exactly "SENT" or "OK", SENT with
// today's date and the time "hh:mm" given.
void StoreSendResult(xbase::Table& outgoing, int pages, std::string_view result,
                     std::string_view phone, std::string_view dateYyyymmdd,
                     std::string_view timeHhmm);
// The same with the current local date and time.
void StoreSendResult(xbase::Table& outgoing, int pages, std::string_view result,
                     std::string_view phone);

// The file of the current received record: receive folder / FAXFILE.
std::filesystem::path ReceivedFaxPath(const xbase::Table& received,
                                      const std::filesystem::path& receiveDirectory);

// Marks the current record deleted; for a received record its fax file is
// then deleted from the receive folder (a failure leaves the file). A
// FAXFILE naming anything but a plain file name in that folder deletes no
// file at all.
void DeleteFaxRecord(xbase::Table& table, bool received,
                     const std::filesystem::path& receiveDirectory);

// "not sent", or the date and time of the current record in the system's
// short formats joined by " at " (GetDatetimeAsString).
QString GetDatetimeAsString(const xbase::Table& table, bool outgoing);

// The line that describes the current record's fax in the viewer and on the
// printed header: "From: ... Received: ... Fax File: <path in small
// letters>" for a received fax, "To: ... Subject: ... Sent: ..." for an
// outgoing one.
QString ViewDescriptionLine(const xbase::Table& table, bool received, const QString& faxFile);

}  // namespace qvx::faxlog
