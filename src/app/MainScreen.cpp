#include "app/MainScreen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

#include "settings/Settings.h"
#include "settings/WindowPlacement.h"

TMainScreen::TMainScreen(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Quorvex ");
  resize(760, 520);
  setCentralWidget(new QLabel(this));
  statusBar();
}

void TMainScreen::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (activated_) return;
  activated_ = true;
  qvx::RestoreWindowPlacement(this);
}

void TMainScreen::closeEvent(QCloseEvent* event) {
  qvx::SaveSettings();
  qvx::SaveWindowPlacement(this);
  event->accept();
}
