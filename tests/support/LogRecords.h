#pragma once
// Fax log records written through the fax log tables, for tests of anything
// that reads or changes the log (link qvx_faxlog).
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "faxlog/FaxLogTable.h"
#include "xbase/Table.h"

namespace qvx::test {

struct OutgoingFax {
  std::string recipient, phone, subject;
  bool sent = false;
  std::string date, time, result;  // date "YYYYMMDD"
  int pages = 0;
};

struct ReceivedFax {
  std::string from, date, time, faxFile, notes;
  int pages = 1;
};

inline void addOutgoing(const std::filesystem::path& dir, const std::vector<OutgoingFax>& faxes) {
  faxlog::FaxLogTable log(faxlog::LogTable::Outgoing, dir);
  if (!log.open()) throw std::runtime_error(log.lastError());
  xbase::Table& t = log.table();
  for (const OutgoingFax& f : faxes) {
    t.append();
    t.setText("RECIPIENT", f.recipient);
    t.setText("PHONE", f.phone);
    t.setText("SUBJECT", f.subject);
    t.setLogical("SENT", f.sent);
    t.setDate("DATESENT", f.date);
    t.setText("TIMESENT", f.time);
    t.setText("LASTRESULT", f.result);
    t.setNumber("PAGES", f.pages);
    t.setMemo("RTFCOVER", "{\\rtf1 cover}");
    t.setMemo("RTFDOC", "{\\rtf1 body}");
    t.post();
  }
  log.close();
}

inline void addReceived(const std::filesystem::path& dir, const std::vector<ReceivedFax>& faxes) {
  faxlog::FaxLogTable log(faxlog::LogTable::Received, dir);
  if (!log.open()) throw std::runtime_error(log.lastError());
  xbase::Table& t = log.table();
  for (const ReceivedFax& f : faxes) {
    t.append();
    t.setText("FROM", f.from);
    t.setDate("DATEREC", f.date);
    t.setText("TIMEREC", f.time);
    t.setNumber("PAGES", f.pages);
    t.setText("FAXFILE", f.faxFile);
    t.setText("NOTES", f.notes);
    t.post();
  }
  log.close();
}

// Every record of a table file, deleted ones too, read again from disk.
inline uint32_t recordsOnDisk(const std::filesystem::path& dbf) {
  auto t = xbase::Table::open(dbf);
  const uint32_t n = t->recCount();
  t->close();
  return n;
}

}  // namespace qvx::test
