#pragma once
// The init string helper: the user picks the kind of modem (and, for the
// sending string, whether it hangs up too early) and gets an init string.
// The rules are modem/InitStrings.h.
#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace qvx {

class TModemInitStringHelperForm : public QDialog {
  Q_OBJECT
 public:
  // The dialog's own result for "Leave it Blank".
  static constexpr int LeaveBlankResult = 2;

  // `withHangUpBox`: the sending string's helper shows the hang-up box.
  TModemInitStringHelperForm(const std::string& current, bool withHangUpBox, QWidget* parent = nullptr);

  // The string for the way the dialog closed: the built one for OK, empty
  // for "Leave it Blank", the current one for Cancel.
  std::string resultString() const;

  QButtonGroup* modemType() const { return ModemType; }
  QCheckBox* checkAT7() const { return CheckAT7; }
  QLabel* checkAT7Label() const { return CheckAT7Label; }
  QPushButton* leaveBlankButton() const { return leaveBlank_; }

 private:
  std::string current_;
  bool withHangUpBox_;
  QButtonGroup* ModemType;
  QCheckBox* CheckAT7;
  QLabel* CheckAT7Label;
  QPushButton* leaveBlank_;
};

// Runs the helper modally, centred; the new string.
std::string RunInitStringHelper(QWidget* parent, const std::string& current, bool withHangUpBox);

}  // namespace qvx
