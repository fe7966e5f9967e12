#pragma once
// Stands in for the quick setup that the main window opens on a first run
// (a fresh data directory), for tests about other things: counts the calls
// and answers as told (Cancel by default).
#include "app/MainScreen.h"

namespace qvx::test {

struct QuickSetupStub {
  explicit QuickSetupStub(bool answer = false) : answer(answer) {
    old = TMainScreen::setQuickSetupRunner([this](QWidget*) {
      ++calls;
      return this->answer;
    });
  }
  ~QuickSetupStub() { TMainScreen::setQuickSetupRunner(old); }
  QuickSetupStub(const QuickSetupStub&) = delete;
  QuickSetupStub& operator=(const QuickSetupStub&) = delete;

  bool answer;
  int calls = 0;
  TMainScreen::TQuickSetupRunner old;
};

}  // namespace qvx::test
