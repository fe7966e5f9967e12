/*
 * Builds and runs the modal problem dialog: a read-only copy of the message, Ok, an optional
 * Continue, Technical Help, and an optional one-shot timer that accepts the dialog. A file-level
 * pointer records the open dialog so ShowProblemDialog refuses a second one while it runs. When
 * Technical Help closes the dialog, ShowProblemDialog opens the help after exec returns.
 */
#include "setup/ErrorDisplayForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "help/HelpContexts.h"
#include "help/HelpWindow.h"
#include "setup/SetupWindows.h"
#include "ui/WindowPlacement.h"

namespace qvx {

namespace {

TShowErrorForm* g_current = nullptr;

QStringList messageLines(const QString& message) {
  QString text = message;
  // Only CR LF pairs are folded into newlines; a lone CR stays inside its line.
  text.replace("\r\n", "\n");
  return text.split('\n');
}

}  // namespace

TShowErrorForm::TShowErrorForm(const QString& title, const QString& message, bool withContinue,
                               bool autoClose, QWidget* parent)
    : QDialog(parent),
      text_(new QPlainTextEdit(this)),
      continueButton_(new QPushButton("Continue", this)),
      helpButton_(new QPushButton("Technical Help", this)),
      timer_(new QTimer(this)) {
  g_current = this;
  withContinue_ = withContinue;
  setWindowTitle(title);
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  const QStringList lines = messageLines(message);
  text_->setReadOnly(true);
  text_->setPlainText(lines.join('\n'));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* note = new QLabel(
      "For more information and possible solutions, click the Fax Problem Solver button", this);
  note->setWordWrap(true);

  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  continueButton_->setVisible(withContinue);
  connect(continueButton_, &QPushButton::clicked, this, [this] { done(ContinueResult); });
  connect(helpButton_, &QPushButton::clicked, this, &TShowErrorForm::TechHelpClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(continueButton_);
  buttons->addWidget(helpButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(note);
  layout->addLayout(buttons);

  // Height: the message lines plus three, in lines of the dialog's font, plus
  // everything around the text area.
  text_->setMinimumHeight(0);
  const int lineHeight = QFontMetrics(text_->font()).boundingRect("Wj").height();
  // Example: a two-line message with a 15-pixel line gives (2 + 3) * 15 = 75 pixels of text. The
  // chrome is the layout's height hint minus the text area's own hint, covering the note, buttons
  // and margins.
  const int textHeight = (int(lines.size()) + 3) * lineHeight;
  const int chrome = layout->sizeHint().height() - text_->sizeHint().height();
  resize(460, textHeight + chrome);

  timer_->setSingleShot(true);
  timer_->setInterval(AutoCloseMs);
  connect(timer_, &QTimer::timeout, this, &QDialog::accept);
  if (autoClose) timer_->start();
}

TShowErrorForm::~TShowErrorForm() {
  if (g_current == this) g_current = nullptr;
}

TShowErrorForm* TShowErrorForm::current() { return g_current; }

void TShowErrorForm::done(int result) {
  // Stopping the timer here covers every way out (Ok, Continue, close, timeout), so a pending
  // timeout cannot accept the dialog after it has closed.
  timer_->stop();
  QDialog::done(result);
}

void TShowErrorForm::TechHelpClick() {
  // When Continue is offered, the dialog stays open over the help; otherwise it closes as accepted
  // and flags the help for ShowProblemDialog.
  if (withContinue_) {
    ShowHelpContext(kHelpTroubleshooting);
    return;
  }
  helpRequested_ = true;
  accept();
}

bool ShowProblemDialog(const QString& title, const QString& message, bool withContinue,
                       bool autoClose) {
  if (TShowErrorForm::current()) return false;
  QWidget* main = MainWindow();
  TShowErrorForm form(title, message, withContinue, autoClose, main);
  // Modal to the main window only, so the help window it opens stays usable.
  if (main) form.setWindowModality(Qt::WindowModal);
  CentreWindow(&form, main);
  const int result = form.exec();
  if (form.helpRequested()) ShowHelpContext(kHelpTroubleshooting);
  // Ok and the automatic close both give Accepted, so only Continue yields true.
  return result == TShowErrorForm::ContinueResult;
}

}  // namespace qvx
