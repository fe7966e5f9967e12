/*
 * Runs the program. It names the application and gets the program directory; when that throws, it
 * shows a message and returns 1. A second start on the same directory asks the first instance to
 * raise its window and returns 0. Otherwise it builds the main window, has the single-instance
 * guard listen for raise requests aimed at it, and runs the event loop.
 */
#include "app/QuorvexApp.h"

#include <QApplication>
#include <QMessageBox>

#include "app/MainScreen.h"
#include "app/SingleInstance.h"
#include "common/ProgramDirectory.h"

namespace qvx {

int runQuorvex(QApplication& app) {
  app.setApplicationName(kApplicationTitle);
  app.setApplicationDisplayName(kApplicationTitle);
  QString directory;
  try {
    directory = QString::fromStdString(programDirectory().string());
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, kApplicationTitle,
                          QString("The data directory cannot be created:\n%1").arg(e.what()));
    return 1;
  }

  // A second start brings the running window to the front and ends quietly.
  TJustOne justOne(directory);
  if (justOne.isSecondInstance()) {
    justOne.raiseFirstInstance();
    return 0;
  }

  QCoreApplication::processEvents();
  TMainScreen mainScreen;
  justOne.listen(&mainScreen);
  mainScreen.show();
  return app.exec();
}

}  // namespace qvx
