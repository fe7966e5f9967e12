#pragma once
// The preferences wizard: nine pages of numbered questions over the main set
// of settings, Back/Next and a page chooser, Finish and Cancel. The values
// move in and out through settings/PreferenceFields.h; the modem buttons
// open the port finder, the fax class checker and the init string helper.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modem/SerialDevices.h"
#include "settings/PreferenceFields.h"
#include "setup/FindModemForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSoundEffect;
class QStackedWidget;
class QVBoxLayout;

namespace qvx {

class TQvxSendFax;

class TPreferences : public QDialog {
  Q_OBJECT
 public:
  static constexpr int PageCount = 9;

  // Copies the settings into the controls. `firstRun`: the program's first
  // run (Finish waits for the last page). `printers`: the installed printers
  // (the system's when not given).
  explicit TPreferences(bool firstRun, QWidget* parent = nullptr,
                        std::optional<std::vector<std::string>> printers = std::nullopt,
                        TSystemRoots roots = {});
  ~TPreferences() override;

  // The controls as plain values, and back.
  TPreferenceFields fields() const;
  void setFields(const TPreferenceFields& f);

  int page() const;
  void ShowPage(int page);
  void BackButtonClick();
  void NextbuttonClick();
  void HelpbuttonClick();
  // Asks "Save changes?"; on Yes copies the controls back and saves, unless
  // a number field holds no whole number (then a message, and nothing
  // changes).
  void FinishbuttonClick();
  void FindModemButtonClick();
  void CheckFaxClassButtonClick();  // both "Check Fax Class" buttons
  void HelpWithInitbuttonClick();
  void HelpWithInitRECButtonClick();
  // The "Same as SEND" buttons of the receiving page: class, rate, init string.
  void RecClassSameAsSendButtonClick();
  void RecBPSSameAsSendButtonClick();
  void RecInitSameAsSendButtonClick();
  void SelectWavButtonClick();
  void PlayWAVbuttonClick();
  void done(int result) override;

  // Widgets by their names, for tests.
  QComboBox* pageCombo() const { return PageCombo; }
  QLabel* pageLabel() const { return PageLabel; }
  QLabel* firstTimeLabel() const { return FirstTimeLabel; }
  QPushButton* backButton() const { return BackButton; }
  QPushButton* nextButton() const { return Nextbutton; }
  QPushButton* finishButton() const { return Finishbutton; }
  QCheckBox* chkSM56() const { return chkSM56_; }
  QButtonGroup* comPort() const { return ComPort; }
  QButtonGroup* faxClass() const { return FaxClass; }
  QButtonGroup* faxClassReceive() const { return FaxClassReceive; }
  QComboBox* transferRate() const { return TransferRate; }
  QComboBox* transferRateReceive() const { return TransferRateReceive; }
  QLineEdit* modemInit() const { return ModemInit; }
  QLineEdit* modemInitReceive() const { return ModemInitReceive; }
  QLineEdit* dialAttempts() const { return DialAttempts; }
  QLineEdit* retryWait() const { return RetryWait; }
  QComboBox* printer() const { return PrintFaxOnReceiptPrinter; }
  QLineEdit* waveFile() const { return WaveFileEdit; }
  TQvxComPort& port() const { return *port_; }

 private:
  QWidget* buildPage(int index);
  void question(QVBoxLayout* page, int number, const QString& text, QLayout* controls);
  void updateButtons();
  int selectedPortNumber() const;

  bool firstRun_;
  bool lastPageSeen_ = false;
  TSystemRoots roots_;
  std::unique_ptr<TQvxComPort> port_;
  std::unique_ptr<TQvxSendFax> sender_;
  TPendingPortDevice pendingDevice_;
  QSoundEffect* sound_ = nullptr;

  QLabel* PageLabel;
  QComboBox* PageCombo;
  QStackedWidget* Notebook1;
  QPushButton *Helpbutton, *ProblemSolverButton, *BackButton, *Nextbutton, *Finishbutton, *Cancelbutton;
  QLabel* FirstTimeLabel = nullptr;
  // Modem and Communications Port
  QButtonGroup* ComPort = nullptr;
  QCheckBox* chkSM56_ = nullptr;
  QButtonGroup* ToneOrPulse = nullptr;
  QLineEdit *ResetString = nullptr, *ResetAfterString = nullptr;
  // Sending
  QButtonGroup* FaxClass = nullptr;
  QComboBox* TransferRate = nullptr;
  QLineEdit* ModemInit = nullptr;
  QLineEdit *Name = nullptr, *FaxNumber = nullptr;
  QCheckBox* UseECM = nullptr;
  QLineEdit *DialPrefix = nullptr, *DialSuffix = nullptr, *DialAttempts = nullptr, *RetryWait = nullptr;
  QCheckBox *RenegotiateBetween = nullptr, *CheckBlindDial = nullptr, *CheckIgnoreBusy = nullptr;
  // Receiving
  QButtonGroup* FaxClassReceive = nullptr;
  QComboBox* TransferRateReceive = nullptr;
  QLineEdit* ModemInitReceive = nullptr;
  QButtonGroup* AnswerOnRing = nullptr;
  QCheckBox *ReceiveAtStartup = nullptr, *UseECMReceive = nullptr;
  QLineEdit* WaveFileEdit = nullptr;
  QCheckBox* PrintFaxOnReceipt = nullptr;
  QComboBox* PrintFaxOnReceiptPrinter = nullptr;
  QCheckBox* DisableReceivingFaxesNotification = nullptr;
  // Advanced
  QCheckBox *ImposeWaitBeforePrinting = nullptr, *UseAltHeaderFont = nullptr, *UseAlternateNameReceive = nullptr,
            *UseLargerSendBuffer = nullptr, *UseLargerReceiveBuffer = nullptr;
};

// Runs the wizard; true when the user finished and the settings were saved.
// `firstRun` is the program's first-run flag: the wizard takes it over and
// clears it. The main window's "P&references" and the send window's
// "Preferences" button call this.
bool RunPreferencesWizard(QWidget* parent, bool* firstRun = nullptr);

}  // namespace qvx
