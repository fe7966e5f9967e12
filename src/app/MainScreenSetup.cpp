// The main window's setting-up commands: "P&references", "Configuration
// Information" and the quick setup on the first run.
#include <QAction>

#include "app/MainScreen.h"
#include "setup/ConfigurationInfo.h"
#include "setup/Preferences.h"
#include "setup/QuickSetupForm.h"

namespace qvx {

namespace {
// A function-local static: initialised to RunQuickSetup on first use and shared by every main
// window.
TMainScreen::TQuickSetupRunner& quickSetupRunner() {
  static TMainScreen::TQuickSetupRunner runner = RunQuickSetup;
  return runner;
}
}  // namespace

// A null runner puts RunQuickSetup back; the previous runner is returned so a test can restore it.
TMainScreen::TQuickSetupRunner TMainScreen::setQuickSetupRunner(TQuickSetupRunner runner) {
  TQuickSetupRunner old = std::move(quickSetupRunner());
  quickSetupRunner() = runner ? std::move(runner) : TQuickSetupRunner(RunQuickSetup);
  return old;
}

void TMainScreen::connectSetupCommands() {
  connect(mnuPrefs, &QAction::triggered, this, &TMainScreen::mnuPreferencesClick);
  connect(mnuConfigInfo, &QAction::triggered, this, &TMainScreen::mnuConfigurationInfoClick);
  setCommandAvailable(TMainCommand::Preferences, true);
  setCommandAvailable(TMainCommand::ConfigurationInfo, true);
}

void TMainScreen::RunFirstRunQuickSetup() {
  // FirstRun is cleared only when the runner reports OK; a cancelled quick setup leaves it set.
  if (quickSetupRunner()(this)) FirstRun = false;
}

void TMainScreen::mnuPreferencesClick() {
  if (RefusedInReceiveMode(TMainCommand::Preferences)) return;
  // The wizard receives FirstRun's address and so may change it.
  RunPreferencesWizard(this, &FirstRun);
}

void TMainScreen::mnuConfigurationInfoClick() { ShowConfigurationInfo(this); }

}  // namespace qvx
