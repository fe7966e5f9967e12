#pragma once
// Helpers of the main window tests: one QApplication, answered prompts,
// records written through the fax log tables, and driving modal dialogs.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ui/Prompts.h"
#include "faxlog/FaxLogTable.h"
#include "xbase/Table.h"

namespace qvx::test {

inline QApplication& ensureApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return *qApp;
}

// Records every prompt and answers it with answer() (Yes by default).
class PromptRecorder {
 public:
  explicit PromptRecorder(std::function<bool(const Prompt&)> answer = [](const Prompt&) { return true; })
      : answer_(std::move(answer)) {
    old_ = setPromptHandler([this](const Prompt& p) {
      seen.push_back(p);
      return answer_(p);
    });
  }
  ~PromptRecorder() { setPromptHandler(old_); }
  std::vector<Prompt> seen;
  // Texts of the prompts that were not beeps.
  std::vector<QString> texts() const {
    std::vector<QString> t;
    for (const Prompt& p : seen)
      if (p.kind != PromptKind::Beep) t.push_back(p.text);
    return t;
  }
  int beeps() const {
    int n = 0;
    for (const Prompt& p : seen) n += p.kind == PromptKind::Beep;
    return n;
  }

 private:
  std::function<bool(const Prompt&)> answer_;
  PromptHandler old_;
};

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

// Runs fn on the next modal dialog once it is shown.
inline void whenModal(std::function<void(QDialog*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      fn(d);
    }
  });
  timer->start();
}

// Every record of a table file, deleted ones too, read again from disk.
inline uint32_t recordsOnDisk(const std::filesystem::path& dbf) {
  auto t = xbase::Table::open(dbf);
  const uint32_t n = t->recCount();
  t->close();
  return n;
}

}  // namespace qvx::test
