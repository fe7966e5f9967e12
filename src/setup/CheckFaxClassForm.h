#pragma once
// The fax class checker: asks the modem on a port which fax classes it
// supports, through a lent serial port and fax sender, when it first shows,
// and recommends one. The steps are modem/FaxClassCheck.h.
#include <QDialog>

#include "modem/FaxClassCheck.h"

class QLabel;
class QPushButton;

namespace qvx {

class TQvxSendFax;

class TCheckFaxClassForm : public QDialog {
  Q_OBJECT
 public:
  TCheckFaxClassForm(TQvxComPort& port, TQvxSendFax& sender, int portNumber, QWidget* parent = nullptr);

  // Runs the check (done by the first show); safe to call once.
  void CheckFaxClass();
  // The recommendation: index 0 Class 1, 1 Class 2, 2 Class 2.0, -1 none.
  const TClassCheckState& result() const { return result_; }

  QLabel* classLabel(int i) const { return labels_[i]; }  // Label1 Class 1 .. Label3 Class 2.0
  QLabel* status() const { return Status; }
  QPushButton* okButton() const { return OkButton; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showState(const TClassCheckState& state);

  TQvxComPort& port_;
  TQvxSendFax& sender_;
  int portNumber_;
  QLabel* labels_[3];
  QLabel* Status;
  QPushButton* OkButton;
  TClassCheckState result_;
  bool checked_ = false;
};

}  // namespace qvx
