// Writes an outgoing and a received fax table into the directory given and
// prints, as JSON, what every record must hold when another program reads
// them. Names and notes carry German and French letters, which the tables
// hold in cp1252.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "faxlog/FaxLogTable.h"

namespace {

// A JSON string of UTF-8 text.
std::string json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

// One outgoing record, plus a flag saying whether it is marked deleted right after it is posted.
struct Fax {
  std::string subject;
  bool sent;
  std::string date, time, recipient, phone;
  int pages;
  std::string result, cover, doc;
  bool deleted;
};

struct Received {
  std::string date, time, from;
  int pages;
  std::string file, notes;
};

}  // namespace

int main(int argc, char** argv) {
  // Without exactly one argument (the target directory) the program exits with 2 and writes
  // nothing.
  if (argc != 2) return 2;
  // An RTF header left open; each use below appends its own text and the closing brace.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n";
  std::string many;
  // 2000 lines of about 34 bytes each, so the second fax's RTFDOC memo runs to roughly 68 000
  // bytes.
  for (int i = 0; i < 2000; ++i) many += "\\par line " + std::to_string(i) + " of a long document\r\n";
  // The rows cover a sent fax, an unsent one with an empty date and zero pages, a deleted one, an
  // all-empty row and rows with non-ASCII text.
  std::vector<Fax> faxes = {
      {"Quarterly report", true, "20240305", "09:30", "Smith, Anna", "+44 20 7946 0000", 3, "Sent OK - 3 pages", "", rtf + "}", false},
      {"Not sent yet", false, "", "", "Miller & Co", "555-0100", 0, "", rtf + "cover}", rtf + many + "}", false},
      {"Deleted one", true, "20231231", "23:59", "O'Brien", "555-0199", 12, "OK", rtf + "x}", "", true},
      {"", false, "", "", "", "", 0, "", "", "", false},
      {"Grüße aus Köln", true, "20240601", "12:00", "Müller, Jürgen", "0221 555", 1, "Sent OK - 1 pages", rtf + "Straße}", rtf + "Größe}", false},
      {"Réunion à Paris – ordre du jour", false, "", "", "Françoise Lefèvre-Bœuf", "01 55 55", 2, "", "", rtf + "Noël}", false},
  };
  const std::vector<Received> received = {
      {"20240602", "08:15", "Société Générale", 4, "F0000001.APF", "Rückruf erbeten – Frau Weiß, Zürich"},
      {"20240603", "17:40", "MÜLLER GMBH", 1, "F0000002.APF", "À rappeler : François, Noël, Ærø"},
  };
  qvx::faxlog::FaxLogTable log(qvx::faxlog::LogTable::Outgoing, argv[1]);
  if (!log.open()) {
    std::cerr << log.lastError() << "\n";
    return 1;
  }
  auto& t = log.table();
  std::cout << "{\"outgoing\": [\n";
  for (size_t i = 0; i < faxes.size(); ++i) {
    const Fax& f = faxes[i];
    // Each record is appended, filled and posted before deleteRecord, so the deletion marks the
    // record just written.
    t.append();
    t.setText("SUBJECT", f.subject);
    t.setLogical("SENT", f.sent);
    t.setDate("DATESENT", f.date);
    t.setText("TIMESENT", f.time);
    t.setText("RECIPIENT", f.recipient);
    t.setText("PHONE", f.phone);
    t.setNumber("PAGES", f.pages);
    t.setText("LASTRESULT", f.result);
    t.setMemo("RTFCOVER", f.cover);
    t.setMemo("RTFDOC", f.doc);
    t.post();
    if (f.deleted) t.deleteRecord();
    // The JSON keeps the source text in UTF-8 and still lists deleted records, with "deleted":
    // true. A comma follows every element except the last.
    std::cout << "  {\"subject\": " << json(f.subject) << ", \"sent\": " << (f.sent ? "true" : "false")
              << ", \"datesent\": " << json(f.date) << ", \"timesent\": " << json(f.time) << ", \"recipient\": " << json(f.recipient)
              << ", \"phone\": " << json(f.phone) << ", \"pages\": " << f.pages << ", \"lastresult\": " << json(f.result)
              << ", \"rtfcover\": " << json(f.cover) << ", \"rtfdoc\": " << json(f.doc)
              << ", \"deleted\": " << (f.deleted ? "true" : "false") << "}" << (i + 1 < faxes.size() ? "," : "") << "\n";
  }
  std::cout << "], \"received\": [\n";
  // The outgoing table is closed before the received table is opened in the same directory.
  log.close();
  qvx::faxlog::FaxLogTable rec(qvx::faxlog::LogTable::Received, argv[1]);
  if (!rec.open()) {
    std::cerr << rec.lastError() << "\n";
    return 1;
  }
  for (size_t i = 0; i < received.size(); ++i) {
    const Received& r = received[i];
    // The table reference is fetched again on each pass, from the object opened above.
    auto& table = rec.table();
    table.append();
    table.setDate("DATEREC", r.date);
    table.setText("TIMEREC", r.time);
    table.setText("FROM", r.from);
    table.setNumber("PAGES", r.pages);
    table.setText("FAXFILE", r.file);
    table.setText("NOTES", r.notes);
    table.post();
    std::cout << "  {\"daterec\": " << json(r.date) << ", \"timerec\": " << json(r.time) << ", \"from\": " << json(r.from)
              << ", \"pages\": " << r.pages << ", \"faxfile\": " << json(r.file) << ", \"notes\": " << json(r.notes) << "}"
              << (i + 1 < received.size() ? "," : "") << "\n";
  }
  // The JSON is finished before the received table is closed.
  std::cout << "]}\n";
  rec.close();
  return 0;
}
