#include "app/QuorvexApp.h"

#include <QApplication>
#include <QMessageBox>

#include "app/MainScreen.h"
#include "common/ProgramDirectory.h"
#include "settings/Settings.h"

namespace qvx {

int runQuorvex(QApplication& app) {
  app.setApplicationName(kApplicationTitle);
  app.setApplicationDisplayName(kApplicationTitle);
  try {
    programDirectory();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, kApplicationTitle,
                          QString("The data directory cannot be created:\n%1").arg(e.what()));
    return 1;
  }
  LoadSettings();
  TMainScreen mainScreen;
  mainScreen.show();
  return app.exec();
}

}  // namespace qvx
