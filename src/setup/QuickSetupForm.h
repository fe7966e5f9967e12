#pragma once
// The quick setup of the first start: the modem's port, the user's name and
// fax number and the Motorola SM56 switch. It has its own serial port,
// lent to the port finder.
#include <QDialog>
#include <memory>

#include "modem/SerialDevices.h"
#include "setup/FindModemForm.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qvx {

class TQuickSetupForm : public QDialog {
  Q_OBJECT
 public:
  // Loads the settings and fills the controls from them.
  explicit TQuickSetupForm(QWidget* parent = nullptr, TSystemRoots roots = {});
  ~TQuickSetupForm() override;

  QButtonGroup* comPort() const { return ComPort; }
  QLineEdit* name() const { return Name; }
  QLineEdit* faxNumber() const { return FaxNumber; }
  QCheckBox* chkSM56() const { return chkSM56_; }
  QPushButton* findModemButton() const { return FindModemButton; }
  TQvxComPort& port() const { return *port_; }

  void FindModemButtonClick();
  // OK stores the port, name, fax number and SM56 switch and saves the
  // settings; Cancel stores nothing.
  void done(int result) override;

 private:
  std::unique_ptr<TQvxComPort> port_;
  TSystemRoots roots_;
  TPendingPortDevice pendingDevice_;
  QButtonGroup* ComPort;
  QLineEdit* Name;
  QLineEdit* FaxNumber;
  QCheckBox* chkSM56_;
  QPushButton* FindModemButton;
};

// Shows the quick setup modally; true when it closed with OK.
bool RunQuickSetup(QWidget* parent);

}  // namespace qvx
