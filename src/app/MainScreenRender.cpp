// The main window's CreateFaxFile: the current outgoing fax rendered into one
// APF file in the program directory, for viewing, printing and sending.
#include <QApplication>
#include <QLabel>
#include <QToolBar>

#include "app/MainScreen.h"
#include "common/ProgramDirectory.h"
#include "faxlog/FaxLogTable.h"
#include "render/FaxRender.h"
#include "ui/Prompts.h"

namespace qvx {

QString TMainScreen::CreateFaxFile() {
  QToolBar* buttonBar = findChild<QToolBar*>("ButtonBar");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (buttonBar) buttonBar->setEnabled(false);
  struct Restore {
    QToolBar* bar;
    QLabel* status;
    ~Restore() {
      QApplication::restoreOverrideCursor();
      if (bar) bar->setEnabled(true);
      status->clear();
    }
  } restore{buttonBar, status};
  TRenderHooks hooks;
  hooks.status = [this](const std::string& text) { status->setText(QString::fromStdString(text)); };
  hooks.processEvents = [] { QCoreApplication::processEvents(); };
  TRenderedFax fax;
  try {
    fax = qvx::CreateFaxFile(FaxTable->table(), programDirectory(), hooks);
  } catch (const std::exception& e) {
    // The command that asked for the file then says "Error creating fax file".
    QApplication::restoreOverrideCursor();
    ShowMessage(QString::fromStdString(e.what()), this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return {};
  }
  if (fax.file.empty()) {
    QApplication::restoreOverrideCursor();
    ShowMessage(kNoContentsMessage, this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return {};
  }
  LastPageCount = fax.pages;
  return QString::fromStdString(fax.file);
}

}  // namespace qvx
