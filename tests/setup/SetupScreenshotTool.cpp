// Makes the screenshots of the setup windows in docs/: the wizard's first
// two pages, the port finder and the configuration report, in a throw-away
// data directory with modem simulators behind COM2 and a USB device. Run it
// under a real X server: xvfb-run -a setup_screenshots OUTDIR.
#include <QApplication>
#include <QThread>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/PortDevices.h"
#include "diag/ConfigurationReport.h"
#include "modemsim/ModemSim.h"
#include "serial/PortLock.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "setup/ConfigurationInfo.h"
#include "setup/FindModemForm.h"
#include "setup/Preferences.h"
#include "setup/SetupWindows.h"
#include "support/TempHome.h"
#include "ui/Prompts.h"

namespace fs = std::filesystem;

namespace {

bool grab(QWidget& w, const QString& file) {
  w.show();
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  const bool ok = w.grab().save(file);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const QString out = argv[1];
  qvx::test::TempHome home;
  qvx::PortLock::setLockDirectory(home.path());
  QApplication app(argc, argv);
  qvx::setPromptHandler([](const qvx::Prompt&) { return false; });

  // COM2 has a modem; a USB modem waits on ttyACM0, which no COM port names.
  qvx::test::ModemSim com2, usb;
  qvx::IniFile ini(home.path() / "QVX.INI");
  for (int n = 1; n <= 6; ++n)
    ini.writeString("Ports", "COM" + std::to_string(n),
                    n == 2 ? com2.devicePath() : "/dev/ttyS" + std::to_string(n - 1) + "-absent");
  ini.writeString("User", "Name", "Ada Lovelace");
  ini.writeString("User", "Fax", "+1 555 0100");
  ini.save();
  qvx::LoadSettings();
  qvx::QvxSettings().ComPort = 0;  // as the main window sets it on a first run
  qvx::TSystemRoots roots{home.path() / "dev", home.path() / "sys", home.path() / "udev"};
  fs::create_directories(roots.dev / "serial" / "by-id");
  fs::create_directories(roots.sys / "class" / "tty" / "ttyACM0");
  fs::create_directories(roots.udevData);
  fs::create_symlink(usb.devicePath(), roots.dev / "ttyACM0");
  fs::create_symlink("../../ttyACM0", roots.dev / "serial" / "by-id" / "usb-U.S._Robotics_USB_Modem-if00");
  std::ofstream(roots.sys / "class" / "tty" / "ttyACM0" / "dev") << "166:0\n";
  std::ofstream(roots.udevData / "c166:0") << "E:ID_VENDOR=U.S._Robotics\nE:ID_MODEL=USB_Modem\nE:ID_USB_DRIVER=cdc_acm\n";

  bool ok = true;
  {
    qvx::TPreferences wizard(true, nullptr, std::vector<std::string>{});
    ok &= grab(wizard, out + "/preferences-1.png");
    wizard.NextbuttonClick();
    ok &= grab(wizard, out + "/preferences-2.png");
  }
  {
    auto port = qvx::MakeSetupPort(1);
    qvx::TFindModemForm finder(*port, roots);
    finder.show();
    finder.FindModem();
    ok &= grab(finder, out + "/find-modem.png");
  }
  {
    qvx::TReportInputs in = qvx::CurrentReportInputs({1280, 1024, 24, 96}, {});
    std::vector<std::string> lines = qvx::BuildConfigurationReport(in);
    qvx::TConfigurationInfo report(lines);
    ok &= grab(report, out + "/configuration-info.png");
  }
  qvx::setPortDevices({});
  return ok ? 0 : 1;
}
