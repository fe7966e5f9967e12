/*
 * Runs the preferences wizard: nine pages in a stacked widget, moved through with Back, Next or
 * the page list, whose controls mirror a TPreferenceFields record. The constructor builds every
 * page, fills the printer list, then loads the record from the settings. Finish reads the record
 * back, lets ApplyPreferenceFields validate and store it, saves settings and commits any pending
 * port device. The dialog owns a setup serial port and a fax sender on it, which Find Modem Port
 * and Check Fax Class borrow. Cancelling drops any device mapping chosen along the way.
 */
#include "setup/Preferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSoundEffect>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/ProcessSwitches.h"
#include "common/ProgramDirectory.h"
#include "faxengine/FaxComponents.h"
#include "help/HelpContexts.h"
#include "help/HelpWindow.h"
#include "serial/ComPort.h"
#include "settings/FaxClassNames.h"
#include "setup/CheckFaxClassForm.h"
#include "setup/InitStringHelperForm.h"
#include "setup/SetupWindows.h"
#include "ui/Prompts.h"

namespace qvx {

namespace {

// Indexed by page number; the same titles fill the page list and the heading.
const char* const kPageTitles[TPreferences::PageCount] = {
    "Wizard Information",       "Modem and Communications Port", "Sending Faxes - Part 1",
    "Sending Faxes - Part 2",   "Sending Faxes - Part 3",        "Receiving Faxes - Part 1",
    "Receiving Faxes - Part 2", "Receiving Faxes - Part 3",      "Advanced"};

// Item 0 is auto detect, so a class index from the class check (0 = Class 1) maps to item index +
// 1.
const char* const kFaxClassItems[] = {"auto detect", "class 1", "class 2", "class 2.0"};
// A transfer rate is stored as its index in this list: index 3 is 9600.
const char* const kRates[] = {"2400", "4800", "7200", "9600", "12000", "14400"};

const QString kInitHint =
    "If you use an init string here, it will be sent just \nbefore the default init: \n\n('ATE0Q0V1X4S0=0'). "
    "\n\nThe init string should not contain an 'AT' prefix.";

// A radio group box; its buttons carry their item index as id.
QGroupBox* radioGroup(const QString& title, const std::vector<QString>& items, int columns, QButtonGroup*& group,
                      QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < int(items.size()); ++i) {
    auto* b = new QRadioButton(items[std::size_t(i)], box);
    group->addButton(b, i);
    // Items fill rows of `columns` cells: with 4 items and 4 columns, item 3 goes to row 0, column
    // 3. Every caller here puts all its items in one row.
    grid->addWidget(b, i / columns, i % columns);
  }
  return box;
}

// Any id without a button, such as -1 from an unset field, clears the group instead of keeping an
// old choice.
void setRadio(QButtonGroup* group, int item) {
  if (QAbstractButton* b = group->button(item)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
  // buttons are cleared.
  group->setExclusive(false);  // no item: none checked
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

QComboBox* rateList(QWidget* parent) {
  auto* list = new QComboBox(parent);
  for (const char* rate : kRates) list->addItem(rate);
  return list;
}

// Small bridges between the line edits and the std::string fields of TPreferenceFields.
std::string text(const QLineEdit* e) { return e->text().toStdString(); }
void setText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }

// Names of the printers the system reports; used when the caller passes no printer list.
std::vector<std::string> installedPrinters() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  return names;
}

// Lays widgets side by side, by default followed by a stretch that keeps them at the left.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* layout = new QHBoxLayout;
  for (QWidget* w : widgets) layout->addWidget(w);
  if (stretch) layout->addStretch();
  return layout;
}

QVBoxLayout* column(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QVBoxLayout;
  for (QWidget* w : widgets) layout->addWidget(w);
  return layout;
}

}  // namespace

TPreferences::TPreferences(bool firstRun, QWidget* parent, std::optional<std::vector<std::string>> printers,
                           TSystemRoots roots)
    : QDialog(parent), firstRun_(firstRun), roots_(std::move(roots)), port_(MakeSetupPort(1)) {
  // The sender is built on port_ once port_ exists; both are lent to Find Modem Port and Check Fax
  // Class.
  sender_ = std::make_unique<TQvxSendFax>(port_.get());
  setObjectName("TPreferences");
  setWindowTitle("Preferences Wizard");
  MakeFixedDialog(this);

  PageLabel = new QLabel(this);
  QFont bold = PageLabel->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  PageLabel->setFont(bold);
  PageCombo = new QComboBox(this);
  // Leaves room for all nine titles at once, so the list never scrolls.
  PageCombo->setMaxVisibleItems(PageCount);
  for (const char* title : kPageTitles) PageCombo->addItem(title);
  Notebook1 = new QStackedWidget(this);
  // Every page is built here in order, and building is what assigns the control members; nothing
  // below may touch a control before this loop.
  for (int i = 0; i < PageCount; ++i) Notebook1->addWidget(buildPage(i));

  Helpbutton = new QPushButton("&Help", this);
  Helpbutton->setToolTip("Get Windows help for Preferences");
  ProblemSolverButton = new QPushButton("Technical Help", this);
  ProblemSolverButton->setToolTip(
      "Click here to bring up the Fax Problem Solver for:\n -Error message solving\n -Technical FAQ\n -General Fax "
      "Troubleshooting");
  BackButton = new QPushButton("< Back", this);
  Nextbutton = new QPushButton("Next >", this);
  Finishbutton = new QPushButton("&Finish", this);
  Cancelbutton = new QPushButton("Cance&l", this);
  Nextbutton->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(PageLabel, 1);
  top->addWidget(PageCombo);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Helpbutton);
  bottom->addWidget(ProblemSolverButton);
  bottom->addStretch();
  for (QPushButton* b : {BackButton, Nextbutton, Finishbutton, Cancelbutton}) bottom->addWidget(b);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Notebook1, 1);
  layout->addWidget(line);
  layout->addLayout(bottom);
  setMinimumSize(640, 480);

  connect(BackButton, &QPushButton::clicked, this, &TPreferences::BackButtonClick);
  connect(Nextbutton, &QPushButton::clicked, this, &TPreferences::NextbuttonClick);
  connect(Helpbutton, &QPushButton::clicked, this, &TPreferences::HelpbuttonClick);
  connect(ProblemSolverButton, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpTroubleshooting); });
  connect(Finishbutton, &QPushButton::clicked, this, &TPreferences::FinishbuttonClick);
  connect(Cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
  connect(PageCombo, &QComboBox::activated, this, &TPreferences::ShowPage);
  // chkSM56_ exists only after page 1 is built, so this connection must follow the loop. A click
  // changes the process-wide polling switch at once, not at Finish.
  connect(chkSM56_, &QCheckBox::clicked, this, [](bool on) { SerialPollingSwitch = on; });

  // The printer list has to be filled before setFields, whose setCurrentText can select only an
  // item that already exists.
  const std::vector<std::string> items = PrinterItems(printers ? *printers : installedPrinters());
  for (const std::string& item : items) PrintFaxOnReceiptPrinter->addItem(QString::fromStdString(item));
  setFields(PreferenceFieldsFromSettings(QvxSettings(), items));
  // The first-run warning is built on every run but shown only when the wizard runs for the first
  // time.
  FirstTimeLabel->setVisible(firstRun_);
  // Showing page 0 also sets the buttons, page list and heading.
  ShowPage(0);
}

TPreferences::~TPreferences() = default;

void TPreferences::question(QVBoxLayout* page, int number, const QString& text, QLayout* controls) {
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  // The question number spans both rows in column 0; the wrapped text and the controls share the
  // stretching column 1.
  grid->addWidget(QuestionNumber(QString::number(number), this), 0, 0, 2, 1);
  grid->addWidget(WrappedLabel(text, this), 0, 1);
  if (controls) grid->addLayout(controls, 1, 1);
  page->addLayout(grid);
}

QWidget* TPreferences::buildPage(int index) {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  // The helper lambdas create widgets parented to the dialog and return them for the page layouts;
  // button wires a click straight to a member slot.
  auto button = [this](const QString& caption, void (TPreferences::*click)()) {
    auto* b = new QPushButton(caption, this);
    connect(b, &QPushButton::clicked, this, click);
    return b;
  };
  auto check = [this](const QString& caption) { return new QCheckBox(caption, this); };
  auto edit = [this](int maxLength = 0) {
    auto* e = new QLineEdit(this);
    // A length of 0 leaves the edit unlimited; Name takes 35 characters and FaxNumber 20.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
  };
  // Stacks a caption, its edit and an optional note; the caption becomes the edit's buddy, so its
  // mnemonic moves focus to the edit.
  auto labelledEdit = [this](const QString& caption, QLineEdit* e, const QString& note = {}) {
    auto* box = new QVBoxLayout;
    auto* label = new QLabel(caption, this);
    label->setBuddy(e);
    box->addWidget(label);
    box->addWidget(e);
    if (!note.isEmpty()) box->addWidget(new QLabel(note, this));
    return box;
  };

  // Each case creates the controls of one page and stores them in the members that fields and
  // setFields read; the question numbers run from 1 to 23 across the pages.
  switch (index) {
    case 0: {
      for (const char* t :
           {"This Fax Preferences wizard will help you to quickly and easily set up this program to send and/or "
            "receive faxes.",
            "Please take the time to answer each question. A few minutes spent here could save much time later on",
            "If you experience difficulty or need to change one or more settings, you can always return to this "
            "screen by clicking on File -> Preferences from the main menu.",
            "To begin, click the Next button."})
        v->addWidget(WrappedLabel(t, this));
      FirstTimeLabel = WrappedLabel(
          "While the default settings will work for most people, be sure to verify that the COMMUNICATIONS PORT "
          "and FAX CLASS settings are correct before continuing to use the program.",
          this);
      FirstTimeLabel->setStyleSheet("color: red; font-weight: bold;");
      v->addWidget(FirstTimeLabel);
      break;
    }
    case 1: {
      auto* portRow = new QHBoxLayout;
      // Port ids 0 to 5 stand for Com1 to Com6; selectedPortNumber and FindModemPort add one.
      portRow->addWidget(radioGroup("Port", {"Com1", "Com2", "Com3", "Com4", "Com5", "Com6"}, 6, ComPort, this));
      chkSM56_ = check("My modem is a Motorola SM56");
      auto* controls = new QVBoxLayout;
      controls->addLayout(portRow);
      controls->addLayout(row({button("Find Modem Port", &TPreferences::FindModemButtonClick), chkSM56_}));
      question(v, 1,
               "Which communications port is your modem on? It is usually COM1 or COM2. (Click on the Find Modem "
               "Port button for assistance.)",
               controls);
      question(v, 2, "Is your telephone Tone or Pulse? Most telephones are Tone.",
               row({radioGroup("Tone or Pulse", {"Tone", "Pulse"}, 2, ToneOrPulse, this)}));
      ResetString = edit();
      ResetAfterString = edit();
      auto* resets = new QHBoxLayout;
      resets->addLayout(labelledEdit("Use this reset string BEFORE  fax sessions:", ResetString,
                                     "(Usually AT&F or blank)"));
      resets->addLayout(labelledEdit("Use this reset string AFTER fax sessions", ResetAfterString,
                                     "(Usually ATZ or blank)"));
      question(v, 3,
               "Enter the modem RESET strings to send to the modem before and/or after each fax session. IN MOST "
               "CASES THESE FIELDS SHOULD BE LEFT BLANK.",
               resets);
      break;
    }
    case 2: {
      // The sending page's Check Fax Class button runs the same handler as the receiving page's,
      // which offers its recommendation for the receiving class.
      question(v, 4,
               "What fax class is best for your modem when SENDING faxes? We recommend Class 1, but if you have "
               "problems you can try any of the fax classes which your modem supports. (Click the Check Fax Class "
               "button for assistance.)",
               row({radioGroup("Fax &class for SENDING Faxes",
                               {kFaxClassItems[0], kFaxClassItems[1], kFaxClassItems[2], kFaxClassItems[3]}, 4,
                               FaxClass, this),
                    button("Check Fax Class", &TPreferences::CheckFaxClassButtonClick)}));
      TransferRate = rateList(this);
      auto* rate = new QLabel("Transfer Rate (BPS) for SENDING faxes", this);
      question(v, 5,
               "What is the maximum Transfer Rate (BPS) for SENDING faxes? (Although many modems support higher "
               "rates (12000 - 14400), we recommend 9600 for more reliable fax sessions and higher quality faxes. "
               "The slightly lower baud rate makes line errors less likely)",
               row({rate, TransferRate}));
      ModemInit = edit();
      ModemInit->setToolTip(kInitHint);
      question(v, 6,
               "Enter an additional modem initialization string for SENDING faxes. Click the Help With Init Strings "
               "button below for additional help with initialization strings.",
               column({ModemInit, button("Help with Init Strings", &TPreferences::HelpWithInitbuttonClick)}));
      break;
    }
    case 3: {
      Name = edit(35);
      FaxNumber = edit(20);
      auto* form = new QFormLayout;
      // The & marks give Alt shortcuts that move focus to the two edits.
      form->addRow("Your &name", Name);
      form->addRow("Your &fax number (Station ID#)", FaxNumber);
      question(v, 7, "Enter your name and fax number for identifying your sent faxes", form);
      UseECM = check("Use Fax Error Control when SENDING");
      question(v, 8,
               "Some modems (VERY FEW) can use error control to detect and correct fax transmission errors. Would "
               "you like to try using Fax Error Control when SENDING faxes?",
               row({UseECM}));
      DialPrefix = edit();
      DialSuffix = edit();
      auto* dial = new QVBoxLayout;
      auto* edits = new QHBoxLayout;
      edits->addLayout(labelledEdit("&Dial prefix or Calling Card Number:", DialPrefix,
                                    "(number to dial BEFORE the fax number)"));
      edits->addLayout(labelledEdit("&Dial suffix or access code:", DialSuffix,
                                    "(number to dial AFTER the fax number)"));
      dial->addLayout(edits);
      dial->addWidget(new QLabel("(HINT: Insert a comma in the prefix or suffix for a 2 second  pause. )", this));
      question(v, 9,
               "Enter the dial prefix (i.e. a calling card number), and/or a dial suffix (i.e. access  code) here.  "
               "Do not include 'ATD', 'T' or 'P'.  ",
               dial);
      break;
    }
    case 4: {
      // Dial attempts and retry wait are plain text edits; their numbers are checked only by
      // ApplyPreferenceFields at Finish, which sends the user back to this page on an error.
      DialAttempts = edit();
      DialAttempts->setMaximumWidth(80);
      question(v, 10, "Enter the number of dial attempts that should be made when sending faxes",
               row({DialAttempts}));
      RetryWait = edit();
      RetryWait->setMaximumWidth(80);
      question(v, 11, "Enter the number of seconds between dial attempts when sending faxes", row({RetryWait}));
      RenegotiateBetween = check("Renegotiate Between Pages when SENDING");
      question(v, 12,
               "If you use a US Robotics/3COM faxmodem, and you experience problems sending multi-page faxes, check "
               "this setting and see if it helps. If it does not help, leave it unchecked.",
               row({RenegotiateBetween}));
      CheckBlindDial = check("Blind Dial");
      question(v, 13,
               "If the modem is not connected to a phone line which supplies a dial tone, check  Blind Dial.(This "
               "is the same as sending the ATX3 modem command)",
               row({CheckBlindDial}));
      CheckIgnoreBusy = check("Ignore Busy Signal");
      question(v, 14,
               "Check this box to ignore busy signals. In certain countries, some modems falsely interpret the "
               "phone ringing as a busy signal. ONLY CHECK THIS BOX IF THIS SITUATION APPLIES TO YOU! (This is the "
               "same as sending the ATX2 modem command)",
               row({CheckIgnoreBusy}));
      break;
    }
    case 5: {
      question(v, 15,
               "What fax class is best for your modem when RECEIVING faxes? We recommend Class 1, but if you have "
               "problems you can try any of the fax classes which your modem supports. (Click the Check Fax Class "
               "button for assistance.)",
               row({radioGroup("Fax &class for RECEIVING Faxes",
                               {kFaxClassItems[0], kFaxClassItems[1], kFaxClassItems[2], kFaxClassItems[3]}, 4,
                               FaxClassReceive, this),
                    button("Check Fax Class", &TPreferences::CheckFaxClassButtonClick),
                    button("Same as SEND", &TPreferences::RecClassSameAsSendButtonClick)}));
      // The receiving rate list holds the same six rates as the sending one, so Same as SEND can
      // copy the index.
      TransferRateReceive = rateList(this);
      question(v, 16,
               "What is the maximum Transfer Rate (BPS) for RECEIVING faxes? (Although many modems support higher "
               "rates (12000 - 14400), we recommend 9600 for more reliable fax sessions and higher quality faxes. "
               "The slightly lower baud rate makes line errors less likely)",
               row({new QLabel("Transfer Rate (BPS) for RECEIVING faxes", this), TransferRateReceive,
                    button("Same as SEND", &TPreferences::RecBPSSameAsSendButtonClick)}));
      ModemInitReceive = edit();
      ModemInitReceive->setToolTip(kInitHint);
      auto* init = new QVBoxLayout;
      init->addWidget(ModemInitReceive);
      init->addLayout(row({button("Help With Init Strings", &TPreferences::HelpWithInitRECButtonClick),
                           button("Same as SEND", &TPreferences::RecInitSameAsSendButtonClick)}));
      question(v, 17,
               "Enter an additional modem initialization string for RECEIVING faxes. Click the Help With Init "
               "Strings button below for additional help with initialization strings.",
               init);
      break;
    }
    case 6: {
      // Ring ids 0 to 7 stand for rings 1 to 8.
      question(v, 18, "Select which ring the program should answer on, when in receive mode",
               row({radioGroup("Answer on ring", {"1", "2", "3", "4", "5", "6", "7", "8"}, 8, AnswerOnRing, this)}));
      ReceiveAtStartup = check("Start Receiving at program startup");
      question(v, 19, "Check this box to start receiving faxes as soon as the program starts up",
               row({ReceiveAtStartup}));
      UseECMReceive = check("Use Fax Error Control when RECEIVING");
      question(v, 20,
               "Some modems (VERY FEW) can use error control to detect and correct fax transmission errors. Would "
               "you like to try using Fax Error Control when RECEIVING faxes?",
               row({UseECMReceive}));
      break;
    }
    case 7: {
      WaveFileEdit = edit();
      auto* wav = new QVBoxLayout;
      auto* wavLabel = new QLabel("Select &WAV File to play when receiving a fax:", this);
      wavLabel->setBuddy(WaveFileEdit);
      wav->addWidget(wavLabel);
      auto* none = new QPushButton("None", this);
      // None clears the edit directly, with no handler in between.
      connect(none, &QPushButton::clicked, WaveFileEdit, &QLineEdit::clear);
      auto* wavRow = new QHBoxLayout;
      wavRow->addWidget(WaveFileEdit, 1);
      for (QWidget* b : {static_cast<QWidget*>(button("&Choose", &TPreferences::SelectWavButtonClick)),
                         static_cast<QWidget*>(button("Play &Now", &TPreferences::PlayWAVbuttonClick)),
                         static_cast<QWidget*>(none)})
        wavRow->addWidget(b);
      wav->addLayout(wavRow);
      question(v, 21, "If you would like an audible alert when receiving a fax, fill in the details below", wav);
      PrintFaxOnReceipt = check("Print each fax as it is received, on the following printer:");
      // The constructor fills this list with printer items after all pages are built.
      PrintFaxOnReceiptPrinter = new QComboBox(this);
      PrintFaxOnReceiptPrinter->setMinimumWidth(260);
      auto* print = new QVBoxLayout;
      print->addWidget(PrintFaxOnReceipt);
      print->addLayout(row({PrintFaxOnReceiptPrinter}));
      question(v, 22,
               "If you would like to print each fax as it is received, please check below, and then select the "
               "printer to send faxes to. (we recommend leaving it as the Default Windows Printer)",
               print);
      DisableReceivingFaxesNotification = check("Disable Receiving Faxes Notification Box");
      question(v, 23, "Disable the Receiving Faxes notification box when starting RECEIVE MODE. ",
               row({DisableReceivingFaxesNotification}));
      break;
    }
    case 8: {
      auto* warning = WrappedLabel(
          "WARNING: DO NOT CHANGE THESE SETTINGS UNLESS TECHNICAL SUPPORT ASKS YOU TO. THEY DEAL WITH SPECIFIC "
          "HARDWARE OR SOFTWARE PROBLEMS.",
          this);
      warning->setStyleSheet("font-weight: bold;");
      v->addWidget(warning);
      ImposeWaitBeforePrinting = check("RAGE MOBILITY Printing/Viewing Problems");
      UseAltHeaderFont = check("Use alternate fax header font    (\"enhanced font is too large\" error)");
      UseAlternateNameReceive = check("Use alternate naming method for incoming faxes");
      UseLargerSendBuffer = check("Use larger send buffer");
      UseLargerReceiveBuffer = check("Use larger receive buffer");
      for (QCheckBox* c : {ImposeWaitBeforePrinting, UseAltHeaderFont, UseAlternateNameReceive, UseLargerSendBuffer,
                           UseLargerReceiveBuffer})
        v->addWidget(c);
      break;
    }
  }
  // The stretch keeps each page's questions at the top.
  v->addStretch();
  return page;
}

// Reads every control into a fresh record, which Finish hands to ApplyPreferenceFields.
TPreferenceFields TPreferences::fields() const {
  TPreferenceFields f;
  // checkedId gives -1 for an unset radio group, which setFields turns back into no button
  // checked.
  f.ComPort = ComPort->checkedId();
  f.SM56 = chkSM56_->isChecked();
  f.ToneOrPulse = ToneOrPulse->checkedId();
  f.ResetString = text(ResetString);
  f.ResetAfterString = text(ResetAfterString);
  f.FaxClass = FaxClass->checkedId();
  // Rates are stored as list indexes, not as the rate text.
  f.TransferRate = TransferRate->currentIndex();
  f.ModemInit = text(ModemInit);
  f.Name = text(Name);
  f.FaxNumber = text(FaxNumber);
  f.UseECM = UseECM->isChecked();
  f.DialPrefix = text(DialPrefix);
  f.DialSuffix = text(DialSuffix);
  f.DialAttempts = text(DialAttempts);
  f.RetryWait = text(RetryWait);
  f.RenegotiateBetween = RenegotiateBetween->isChecked();
  f.BlindDial = CheckBlindDial->isChecked();
  f.IgnoreBusy = CheckIgnoreBusy->isChecked();
  f.FaxClassReceive = FaxClassReceive->checkedId();
  f.TransferRateReceive = TransferRateReceive->currentIndex();
  f.ModemInitReceive = text(ModemInitReceive);
  f.AnswerOnRing = AnswerOnRing->checkedId();
  f.ReceiveAtStartup = ReceiveAtStartup->isChecked();
  f.UseECMReceive = UseECMReceive->isChecked();
  f.WaveFile = text(WaveFileEdit);
  f.PrintOnReceipt = PrintFaxOnReceipt->isChecked();
  // The printer is kept by its item text.
  f.Printer = PrintFaxOnReceiptPrinter->currentText().toStdString();
  f.DisableNotification = DisableReceivingFaxesNotification->isChecked();
  f.ImposeWait = ImposeWaitBeforePrinting->isChecked();
  f.AltHeaderFont = UseAltHeaderFont->isChecked();
  f.AltNamingReceive = UseAlternateNameReceive->isChecked();
  f.LargerSendBuffer = UseLargerSendBuffer->isChecked();
  f.LargerReceiveBuffer = UseLargerReceiveBuffer->isChecked();
  return f;
}

// Writes every control from a record, the inverse of fields; in the constructor it receives the
// values loaded from the settings.
void TPreferences::setFields(const TPreferenceFields& f) {
  setRadio(ComPort, f.ComPort);
  chkSM56_->setChecked(f.SM56);
  setRadio(ToneOrPulse, f.ToneOrPulse);
  setText(ResetString, f.ResetString);
  setText(ResetAfterString, f.ResetAfterString);
  setRadio(FaxClass, f.FaxClass);
  TransferRate->setCurrentIndex(f.TransferRate);
  setText(ModemInit, f.ModemInit);
  setText(Name, f.Name);
  setText(FaxNumber, f.FaxNumber);
  UseECM->setChecked(f.UseECM);
  setText(DialPrefix, f.DialPrefix);
  setText(DialSuffix, f.DialSuffix);
  setText(DialAttempts, f.DialAttempts);
  setText(RetryWait, f.RetryWait);
  RenegotiateBetween->setChecked(f.RenegotiateBetween);
  CheckBlindDial->setChecked(f.BlindDial);
  CheckIgnoreBusy->setChecked(f.IgnoreBusy);
  setRadio(FaxClassReceive, f.FaxClassReceive);
  TransferRateReceive->setCurrentIndex(f.TransferRateReceive);
  setText(ModemInitReceive, f.ModemInitReceive);
  setRadio(AnswerOnRing, f.AnswerOnRing);
  ReceiveAtStartup->setChecked(f.ReceiveAtStartup);
  UseECMReceive->setChecked(f.UseECMReceive);
  setText(WaveFileEdit, f.WaveFile);
  PrintFaxOnReceipt->setChecked(f.PrintOnReceipt);
  // When the stored printer is not among the items, the list keeps its current item.
  PrintFaxOnReceiptPrinter->setCurrentText(QString::fromStdString(f.Printer));
  DisableReceivingFaxesNotification->setChecked(f.DisableNotification);
  ImposeWaitBeforePrinting->setChecked(f.ImposeWait);
  UseAltHeaderFont->setChecked(f.AltHeaderFont);
  UseAlternateNameReceive->setChecked(f.AltNamingReceive);
  UseLargerSendBuffer->setChecked(f.LargerSendBuffer);
  UseLargerReceiveBuffer->setChecked(f.LargerReceiveBuffer);
}

// The current page is read from the stacked widget rather than stored separately.
int TPreferences::page() const { return Notebook1->currentIndex(); }

void TPreferences::ShowPage(int index) {
  // Out-of-range pages are ignored, so Back on page 0 and Next on page 8 do nothing.
  if (index < 0 || index >= PageCount) return;
  Notebook1->setCurrentIndex(index);
  // Reaching the last page, by Next or by the page list, is what unlocks Finish on the first run.
  if (index == PageCount - 1) lastPageSeen_ = true;
  updateButtons();
}

void TPreferences::updateButtons() {
  const int p = page();
  // Back is off on the first page and Next on the last; Finish is on whenever this is not a first
  // run.
  BackButton->setEnabled(p > 0);
  Nextbutton->setEnabled(p < PageCount - 1);
  // On the first run every page is to be seen before Finish.
  Finishbutton->setEnabled(!firstRun_ || lastPageSeen_);
  // Keeps the page list in step after Back or Next; setCurrentIndex does not emit activated, so
  // ShowPage is not re-entered.
  PageCombo->setCurrentIndex(p);
  PageLabel->setText(kPageTitles[p]);
}

// Back and Next only step the index; ShowPage bounds it.
void TPreferences::BackButtonClick() { ShowPage(page() - 1); }
void TPreferences::NextbuttonClick() { ShowPage(page() + 1); }

void TPreferences::HelpbuttonClick() {
  const int p = page();
  // Page 0 gets the general help, page 1 the modem help, pages 2 to 4 the sending help and pages 5
  // to 7 the receiving help.
  if (p == 0) ShowHelpContext(kHelpPreferences);
  else if (p == 1) ShowHelpContext(kHelpPrefsModem);
  else if (p <= 4) ShowHelpContext(kHelpPrefsSending);
  else if (p <= 7) ShowHelpContext(kHelpPrefsReceiving);
}

void TPreferences::FinishbuttonClick() {
  // Answering no leaves the wizard open with nothing stored.
  if (!AskYesNo("Save Preferences", "Save changes?", this)) return;
  // ApplyPreferenceFields validates the whole record and stores it in the settings; an error names
  // the field concerned.
  if (std::optional<TFieldError> error = ApplyPreferenceFields(fields(), QvxSettings())) {
    ShowMessage(QString::fromStdString(error->message), this);
    // Dial attempts and retry wait both sit on page 4, so the wizard turns to that page and
    // selects the rejected text.
    ShowPage(4);
    QLineEdit* edit = error->field == TFieldError::DialAttempts ? DialAttempts : RetryWait;
    edit->setFocus();
    edit->selectAll();
    return;
  }
  // The settings are written first, then the pending device mapping, and only then does the dialog
  // close as accepted.
  SaveSettings();
  pendingDevice_.Save();
  accept();
}

void TPreferences::done(int result) {
  // Every close that is not Accepted, including Cancel and the window's close button, drops a
  // device mapping chosen by Find Modem Port.
  if (result != Accepted) pendingDevice_.Discard();
  // A sound still playing is stopped along with the dialog.
  if (sound_) sound_->stop();
  QDialog::done(result);
}

// Item -1 (none) maps to Com 1; item 1 maps to Com 2.
int TPreferences::selectedPortNumber() const { return ComPort->checkedId() >= 0 ? ComPort->checkedId() + 1 : 1; }

void TPreferences::FindModemButtonClick() {
  // FindModemPort returns the item to select, possibly the one already checked.
  setRadio(ComPort, FindModemPort(this, *port_, ComPort->checkedId(), pendingDevice_, roots_));
}

void TPreferences::CheckFaxClassButtonClick() {
  TClassCheckState result;
  {
    // The form lives in its own block so it is closed and destroyed before any follow-up question;
    // its result is copied out first.
    TCheckFaxClassForm form(*port_, *sender_, selectedPortNumber(), this);
    CentreDialog(&form);
    form.exec();
    result = form.result();
  }
  // The follow-up question is built from the check result and the receiving class now chosen; an
  // empty question means there is nothing to offer.
  const std::string question = FaxClassFollowUpQuestion(result, FaxClassReceive->checkedId());
  // recommended + 1 skips the auto detect item: a recommendation of 0 (Class 1) selects class 1.
  if (!question.empty() && AskYesNo("Fax Class", QString::fromStdString(question), this))
    setRadio(FaxClassReceive, result.recommended + 1);
}

void TPreferences::HelpWithInitbuttonClick() {
  // true shows the hang-up box for the sending string; Cancel in the helper returns the current
  // text, leaving the edit as it was.
  setText(ModemInit, RunInitStringHelper(this, text(ModemInit), true));
}

void TPreferences::HelpWithInitRECButtonClick() {
  // The receiving string's helper runs without the hang-up box.
  setText(ModemInitReceive, RunInitStringHelper(this, text(ModemInitReceive), false));
}

// Copies the radio id; an unset sending class clears the receiving group.
void TPreferences::RecClassSameAsSendButtonClick() { setRadio(FaxClassReceive, FaxClass->checkedId()); }

void TPreferences::RecBPSSameAsSendButtonClick() {
  TransferRateReceive->setCurrentIndex(TransferRate->currentIndex());
}

void TPreferences::RecInitSameAsSendButtonClick() { ModemInitReceive->setText(ModemInit->text()); }

void TPreferences::SelectWavButtonClick() {
  QString start = QString::fromStdString(programDirectory().string());
  // The file dialog starts at the current file when it exists, else in the program directory.
  if (QFileInfo::exists(WaveFileEdit->text())) start = WaveFileEdit->text();
  const QString file =
      QFileDialog::getOpenFileName(this, "Select WAV File", start, "WAVE files (*.wav *.WAV)");
  // Cancel returns an empty name, which fails this test and leaves the edit unchanged; any name
  // containing .wav in any case is accepted.
  if (file.toUpper().contains(".WAV")) WaveFileEdit->setText(file);
}

void TPreferences::PlayWAVbuttonClick() {
  const QString file = WaveFileEdit->text();
  // Nothing is played for an empty or missing file, and no message is shown.
  if (file.isEmpty() || !QFileInfo::exists(file)) return;
  // One sound effect is created on first use, owned by the dialog and reused for later plays.
  if (!sound_) sound_ = new QSoundEffect(this);
  // The source is set again on each play, so the user can change the file between plays.
  sound_->setSource(QUrl::fromLocalFile(file));
  sound_->play();
}

bool RunPreferencesWizard(QWidget* parent, bool* firstRun) {
  // A null firstRun means not a first run; a set flag is cleared before the wizard runs, so it
  // counts once whatever the user does.
  const bool first = firstRun && *firstRun;
  if (firstRun) *firstRun = false;
  TPreferences wizard(first, parent);
  CentreDialog(&wizard);
  // Only Finish closes with Accepted, so true means the settings were saved.
  return wizard.exec() == QDialog::Accepted;
}

}  // namespace qvx
