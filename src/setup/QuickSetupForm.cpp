/*
 * A fixed-size dialog asks two setup questions: which of six ports the modem is on (with a
 * Motorola SM56 box and a port finder), and the user's name and fax number. The constructor loads
 * the settings and fills the controls from them. done() writes the controls back and saves on OK,
 * or discards the pending port device on Cancel. RunQuickSetup shows the form centred and modal
 * and reports whether OK was pressed.
 */
#include "setup/QuickSetupForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ProcessSwitches.h"
#include "help/HelpContexts.h"
#include "serial/ComPort.h"
#include "settings/Settings.h"
#include "setup/SetupWindows.h"

namespace qvx {

TQuickSetupForm::TQuickSetupForm(QWidget* parent, TSystemRoots roots)
    : QDialog(parent), port_(MakeSetupPort(1)), roots_(std::move(roots)) {
  setObjectName("TQuickSetupForm");
  setWindowTitle("Quick Setup Form");
  MakeFixedDialog(this);
  // Settings are loaded before QvxSettings() is read below, so the controls show the stored
  // values.
  LoadSettings();
  const TQvxSettings& s = QvxSettings();

  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  // The number spans rows 0 and 1, so it sits beside both the question text and the port row.
  grid->addWidget(QuestionNumber("1.", this), 0, 0, 2, 1);
  grid->addWidget(WrappedLabel("Which communications port is your modem on? It is usually COM1 or COM2. (Click on "
                          "the Find Modem Port button for assistance.)",
                          this),
                  0, 1);
  auto* portRow = new QHBoxLayout;
  auto* portBox = new QGroupBox("Port", this);
  auto* portGrid = new QGridLayout(portBox);
  ComPort = new QButtonGroup(this);
  // Button ids 0 to 5 are what gets stored as the port, so Com3 has id 2.
  for (int i = 0; i < 6; ++i) {
    auto* item = new QRadioButton(QString("Com%1").arg(i + 1), portBox);
    ComPort->addButton(item, i);
    // Index i goes to row i / 3 and column i % 3, so i = 4 (Com5) lands at row 1, column 1.
    portGrid->addWidget(item, i / 3, i % 3);  // three columns
  }
  // A port never set starts on Com1, so OK always stores a port.
  ComPort->button(s.ComPort >= 0 && s.ComPort < 6 ? s.ComPort : 0)->setChecked(true);
  portRow->addWidget(portBox, 1);
  auto* portButtons = new QVBoxLayout;
  FindModemButton = new QPushButton("Find Modem Port", this);
  chkSM56_ = new QCheckBox("My modem is a Motorola SM56", this);
  chkSM56_->setChecked(s.UseMotorolaSM56Fix);
  portButtons->addWidget(FindModemButton);
  portButtons->addWidget(chkSM56_);
  portButtons->addStretch();
  portRow->addLayout(portButtons);
  grid->addLayout(portRow, 1, 1);

  grid->addWidget(QuestionNumber("2.", this), 2, 0, 2, 1);
  auto* nameText = new QVBoxLayout;
  nameText->addWidget(WrappedLabel("Enter your name and fax number for identifying your sent faxes:", this));
  nameText->addWidget(new QLabel("(Note: these are optional fields)", this));
  grid->addLayout(nameText, 2, 1);
  auto* form = new QFormLayout;
  Name = new QLineEdit(QString::fromStdString(s.UserName), this);
  Name->setMaxLength(35);
  FaxNumber = new QLineEdit(QString::fromStdString(s.Fax), this);
  FaxNumber->setMaxLength(20);
  form->addRow("Your &name", Name);
  form->addRow("Your &fax number (Station ID#)", FaxNumber);
  grid->addLayout(form, 3, 1);

  grid->addWidget(WrappedLabel("Normally this is all that is needed to get you started sending and receiving faxes. "
                          "If you experience problems, or if you wish to fine-tune your settings, click on the "
                          "Preferences button on the main screen.",
                          this),
                  4, 0, 1, 2);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("Ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cance&l", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 5, 0, 1, 2);
  setMinimumWidth(520);

  // A button is always checked at this point because the constructor checks one above, so
  // checkedButton() is not null here.
  ComPort->checkedButton()->setFocus();  // question 1 first
  // Clicking the box changes SerialPollingSwitch at once, before OK is pressed.
  connect(chkSM56_, &QCheckBox::clicked, this, [](bool on) { SerialPollingSwitch = on; });
  connect(FindModemButton, &QPushButton::clicked, this, &TQuickSetupForm::FindModemButtonClick);
  AddHelpKey(this, kHelpQuickSetup);
}

TQuickSetupForm::~TQuickSetupForm() = default;

void TQuickSetupForm::FindModemButtonClick() {
  // FindModemPort gets the currently checked id; a negative result leaves the selection as it was.
  const int item = FindModemPort(this, *port_, ComPort->checkedId(), pendingDevice_, roots_);
  if (item >= 0) ComPort->button(item)->setChecked(true);
}

void TQuickSetupForm::done(int result) {
  if (result == Accepted) {
    TQvxSettings& s = QvxSettings();
    // checkedId() is always between 0 and 5 here, since one port button stays checked.
    s.ComPort = ComPort->checkedId();
    s.UserName = Name->text().toStdString();
    s.Fax = FaxNumber->text().toStdString();
    s.UseMotorolaSM56Fix = chkSM56_->isChecked();
    SerialPollingSwitch = s.UseMotorolaSM56Fix;
    SaveSettings();
    // The device picked by the port finder is kept only on OK, after the settings are saved; any
    // other result discards it.
    pendingDevice_.Save();
  } else {
    pendingDevice_.Discard();
  }
  QDialog::done(result);
}

// The form is built with default roots.
bool RunQuickSetup(QWidget* parent) {
  TQuickSetupForm form(parent);
  CentreDialog(&form);
  return form.exec() == QDialog::Accepted;
}

}  // namespace qvx
