#pragma once
// Helpers of the window tests: one QApplication, answered prompts, and
// driving modal dialogs.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ui/Prompts.h"

namespace qvx::test {

inline QApplication& ensureApp() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "window_tests";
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

}  // namespace qvx::test
