#pragma once
// The modem port finder: tries COM1 to COM6 and the serial devices present
// on a lent serial port when it first shows, and reports where a modem
// answered. The search itself is modem/ModemFinder.h.
#include <QDialog>
#include <optional>
#include <utility>

#include "modem/ModemFinder.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qvx {

class TFindModemForm : public QDialog {
  Q_OBJECT
 public:
  TFindModemForm(TQvxComPort& port, TSystemRoots roots = {}, QWidget* parent = nullptr);

  // Runs the search (done by the first show); safe to call once.
  void FindModem();
  // The first COM port where a modem answered, 1..6, or -1.
  int found() const { return result_.found; }
  const TFindModemResult& result() const { return result_; }

  QLabel* portLabel(int port) const { return labels_[port - 1]; }  // Label1 .. Label6
  QLabel* messageLabel() const { return Label7; }
  QPushButton* okButton() const { return OkButton; }
  // The label of a serial device tried after the six ports, or null.
  QLabel* deviceLabel(const std::string& device) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TQvxComPort& port_;
  TSystemRoots roots_;
  QLabel* labels_[6];
  QVBoxLayout* devicesBox_;
  QLabel* devicesTitle_;
  QLabel* Label7;
  QPushButton* OkButton;
  std::vector<std::pair<std::string, QLabel*>> deviceLabels_;
  TFindModemResult result_;
  bool searched_ = false;
};

// A serial device put behind a COM number by a setup window: applied to the
// port mapping at once, so the modem checks reach it, and written to
// QVX.INI's [Ports] only when the window closes with OK.
class TPendingPortDevice {
 public:
  void Set(int portNumber, const std::string& device);
  // Writes the chosen mapping (if any) into QVX.INI.
  void Save();
  // Drops a chosen mapping that was not saved.
  void Discard();

 private:
  std::optional<std::pair<int, std::string>> choice_;
};

// "Find Modem Port" of the quick setup and the wizard: runs the finder on
// the caller's port, puts the caller's port number back (its selected item
// + 1), and offers the port that was found ("Set Com Port to Com 2"), or,
// when only a device that no COM port reaches answered, to put that device
// behind the selected COM port. Returns the item to select, or `selected`.
int FindModemPort(QWidget* parent, TQvxComPort& port, int selected, TPendingPortDevice& pending,
                  const TSystemRoots& roots = {});

}  // namespace qvx
