/*
 * Helpers shared by the setup windows. They find the visible main window, centre dialogs over it
 * and give dialogs fixed modal flags. They also add an F1 help shortcut, styled labels and a
 * hidden default OK button, convert line breaks, and build the modem windows' serial port.
 */
#include "setup/SetupWindows.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QShortcut>

#include "help/HelpWindow.h"
#include "serial/ComPort.h"
#include "ui/WindowPlacement.h"

namespace qvx {

QWidget* MainWindow() {
  // Only a QMainWindow that is visible counts, so while it is hidden CentreDialog passes null and
  // the dialog is centred on the screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

void CentreDialog(QWidget* dialog) { CentreWindow(dialog, MainWindow()); }

void MakeFixedDialog(QDialog* dialog) {
  // CustomizeWindowHint with only WindowTitleHint keeps the title bar but drops the minimise,
  // maximise and close buttons.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setModal(true);
  dialog->setSizeGripEnabled(false);
}

void AddHelpKey(QWidget* window, int helpContext) {
  auto* key = new QShortcut(QKeySequence::HelpContents, window);
  QObject::connect(key, &QShortcut::activated, window, [helpContext] { ShowHelpContext(helpContext); });
}

QLabel* QuestionNumber(const QString& number, QWidget* parent) {
  auto* label = new QLabel(number, parent);
  QFont f = label->font();
  f.setBold(true);
  // The number is drawn at 1.8 times the label's own size, e.g. 9 pt becomes 16.2 pt.
  f.setPointSizeF(f.pointSizeF() * 1.8);
  label->setFont(f);
  label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  label->setMinimumWidth(36);
  return label;
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QPushButton* AddHiddenOkButton(QDialog* dialog, QVBoxLayout* layout) {
  auto* ok = new QPushButton("Ok", dialog);
  ok->setObjectName("OkButton");
  ok->setDefault(true);
  ok->hide();
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  layout->addLayout(row);
  return ok;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QString Lines(const std::string& text) {
  QString s = QString::fromStdString(text);
  // CR LF is replaced before lone CR so each break becomes one LF, not two: "a\r\nb" gives "a\nb".
  return s.replace("\r\n", "\n").replace('\r', '\n');
}

std::unique_ptr<TQvxComPort> MakeSetupPort(int portNumber) {
  auto port = std::make_unique<TQvxComPort>();
  port->SetComNumber(portNumber);
  // Auto-open is off, so the window using the port opens and closes it itself.
  port->SetBaud(19200);
  port->SetAutoOpen(false);
  return port;
}

}  // namespace qvx
