#pragma once
// The conditions dialog of the fax log cleanup: delete the faxes from a
// sender, to a recipient or to a fax number, matched exactly or in part.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qvx {

class TDeleteForConditions : public QDialog {
  Q_OBJECT
 public:
  explicit TDeleteForConditions(QWidget* parent = nullptr);

  // Outgoing page: sender disabled, recipient and number filled. Received
  // page: recipient and number disabled, sender filled (trimmed).
  void prepareOutgoing(const QString& recipient, const QString& phone);
  void prepareReceived(const QString& from);

  // The condition for the checked field and its text (see faxlog::MatchExpression).
  QString expression() const;

  QRadioButton* fromButton() const { return fromButton_; }
  QRadioButton* recipientButton() const { return recipientButton_; }
  QRadioButton* phoneButton() const { return phoneButton_; }
  QLineEdit* FaxFROM() const { return from_; }
  QLineEdit* FaxRECIPIENT() const { return recipient_; }
  QLineEdit* FaxPHONE() const { return phone_; }
  QCheckBox* ExactMatch() const { return exact_; }

  void OkButtonClick();

 private:
  QLineEdit* checkedEdit() const;

  QRadioButton* fromButton_;
  QRadioButton* recipientButton_;
  QRadioButton* phoneButton_;
  QLineEdit* from_;
  QLineEdit* recipient_;
  QLineEdit* phone_;
  QCheckBox* exact_;
};

}  // namespace qvx
