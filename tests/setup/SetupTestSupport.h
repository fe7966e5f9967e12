#pragma once
// What the setup window tests share: a private data and lock directory,
// COM1..COM6 mapped through [Ports] (to modem simulators or to missing
// devices, never to the machine's own ports), no serial devices of the
// machine, and closing a modem window once its work is done.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "common/PortDevices.h"
#include "modem/SerialDevices.h"
#include "serial/PortLock.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/TempHome.h"
#include "support/WindowTestSupport.h"

namespace qvx::test {

class SetupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    savedLockDir_ = PortLock::lockDirectory();
    PortLock::setLockDirectory(home.path());
    QvxSettings() = TQvxSettings{};
    mapPorts({});
  }
  void TearDown() override {
    PortLock::setLockDirectory(savedLockDir_);
    setPortDevices({});
  }
  // Writes [Ports] for COM1..COM6 (the given devices, the others devices
  // that do not exist) into QVX.INI and loads the settings.
  void mapPorts(const std::map<int, std::string>& devices) {
    IniFile ini(home.path() / "QVX.INI");
    for (int n = 1; n <= 6; ++n) {
      auto it = devices.find(n);
      ini.writeString("Ports", "COM" + std::to_string(n),
                      it != devices.end() ? it->second : (home.path() / ("missing" + std::to_string(n))).string());
    }
    ini.save();
    LoadSettings();
  }
  // A system without serial devices of its own.
  TSystemRoots noDevices() const { return {home.path() / "dev", home.path() / "sys", home.path() / "udev"}; }

  TempHome home;

 private:
  std::filesystem::path savedLockDir_;
};

// Clicks "Ok" of the next modal window that has an OkButton once the
// button shows (its search or check has ended).
inline void okWhenDone() {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer] {
    auto* dialog = QApplication::activeModalWidget();
    auto* ok = dialog ? dialog->findChild<QPushButton*>("OkButton") : nullptr;
    if (ok && ok->isVisible()) {
      timer->stop();
      timer->deleteLater();
      ok->click();
    }
  });
  timer->start();
}

}  // namespace qvx::test
