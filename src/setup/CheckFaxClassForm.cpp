/*
 * Shows a small progress window that runs the fax class check on a lent port and sender the first
 * time it appears, and updates three class lines and a status line as the check reports progress.
 * The check itself is CheckFaxClasses. The form gives it hooks for display, yes/no questions,
 * messages, beeps and the sender's class query. It keeps the returned state as its result and then
 * reveals the OK button.
 */
#include "setup/CheckFaxClassForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "faxengine/FaxComponents.h"
#include "help/HelpContexts.h"
#include "setup/SetupWindows.h"
#include "ui/Prompts.h"

namespace qvx {

TCheckFaxClassForm::TCheckFaxClassForm(TQvxComPort& port, TQvxSendFax& sender, int portNumber,
                                       QWidget* parent)
    : QDialog(parent), port_(port), sender_(sender), portNumber_(portNumber) {
  setObjectName("TCheckFaxClassForm");
  setWindowTitle("Finding Fax Class...Please wait");
  MakeFixedDialog(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BoldLabel("Fax Classes:", this));
  const char* captions[] = {"Class 1 :", "Class 2 :", "Class 2.0 :"};
  for (int i = 0; i < 3; ++i) {
    labels_[i] = new QLabel(captions[i], this);
    labels_[i]->setObjectName(QString("Label%1").arg(i + 1));
    labels_[i]->setIndent(16);
    layout->addWidget(labels_[i]);
  }
  Status = new QLabel("Testing Fax Classes...please wait.", this);
  Status->setObjectName("Status");
  Status->setWordWrap(true);
  Status->setMinimumWidth(400);
  layout->addSpacing(8);
  layout->addWidget(Status);
  OkButton = AddHiddenOkButton(this, layout);
  AddHelpKey(this, kHelpCheckFaxClass);
}

void TCheckFaxClassForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The check is deferred with a zero-delay timer so the window is painted before the blocking
  // check starts; checked_ stops a second show from starting it again.
  if (!checked_) QTimer::singleShot(0, this, &TCheckFaxClassForm::CheckFaxClass);
}

void TCheckFaxClassForm::showState(const TClassCheckState& state) {
  for (int i = 0; i < 3; ++i) labels_[i]->setText(QString::fromStdString(state.labels[i]));
  QFont font = labels_[2]->font();
  font.setBold(state.class20Bold);
  labels_[2]->setFont(font);
  Status->setText(Lines(state.status));
  // The check runs on the GUI thread, so pending paint events are flushed here to make each update
  // appear.
  QCoreApplication::processEvents();
}

void TCheckFaxClassForm::CheckFaxClass() {
  if (checked_) return;
  checked_ = true;
  TClassCheckHooks hooks;
  hooks.show = [this](const TClassCheckState& s) { showState(s); };
  hooks.ask = [this](const std::string& caption, const std::string& text) {
    return AskYesNo(QString::fromStdString(caption), QString::fromStdString(text), this);
  };
  hooks.inform = [this](const std::string& text) { Information(QString::fromStdString(text), this); };
  hooks.beep = [] { Beep(); };
  hooks.queryFaxClasses = [this] { return sender_.QueryFaxClasses(); };
  result_ = CheckFaxClasses(port_, portNumber_, hooks);
  OkButton->show();
  OkButton->setFocus();
  setWindowTitle("Check Fax Class");
  // Resizes the window to fit the final label texts and the newly shown button.
  adjustSize();
}

}  // namespace qvx
