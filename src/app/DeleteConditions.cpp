/*
 * A dialog that builds one delete condition from a chosen field. The three radio buttons are
 * siblings, so they exclude each other; the checked one picks both the line edit and the field
 * name (FROM, PHONE or RECIPIENT) passed to faxlog::MatchExpression, together with the exact-match
 * box. The caller first calls prepareOutgoing or prepareReceived to disable the fields that do not
 * apply and fill defaults, then runs the dialog and reads expression() once it is accepted.
 */
#include "app/DeleteConditions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "faxlog/CleanupExpressions.h"
#include "ui/Prompts.h"

namespace qvx {

TDeleteForConditions::TDeleteForConditions(QWidget* parent)
    : QDialog(parent),
      fromButton_(new QRadioButton("Fax is FROM:", this)),
      recipientButton_(new QRadioButton("RECIPIENT is:", this)),
      phoneButton_(new QRadioButton("FAX # is:", this)),
      from_(new QLineEdit(this)),
      recipient_(new QLineEdit(this)),
      phone_(new QLineEdit(this)),
      exact_(new QCheckBox("Text must match exactly", this)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setWindowTitle("Delete Faxes Where....");
  from_->setToolTip("For received faxes, who was the fax from");
  recipient_->setToolTip("For SENT faxes, who is the fax to");
  phone_->setToolTip("For SENT faxes, what fax number is the fax to");
  // Defaults are the recipient field with exact matching, until a prepare call changes the choice.
  recipientButton_->setChecked(true);
  exact_->setChecked(true);
  from_->setMinimumWidth(260);

  auto* grid = new QGridLayout;
  grid->addWidget(fromButton_, 0, 0);
  grid->addWidget(from_, 0, 1);
  grid->addWidget(recipientButton_, 1, 0);
  grid->addWidget(recipient_, 1, 1);
  grid->addWidget(phoneButton_, 2, 0);
  grid->addWidget(phone_, 2, 1);
  auto* exactRow = new QHBoxLayout;
  exactRow->addWidget(exact_);
  exactRow->addWidget(new QLabel("(uncheck to allow  partial matches)", this));
  exactRow->addStretch();

  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TDeleteForConditions::OkButtonClick);
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(exactRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeleteForConditions::prepareOutgoing(const QString& recipient, const QString& phone) {
  fromButton_->setEnabled(false);
  from_->setEnabled(false);
  // Recipient is checked again here because the sender button, which might have been checked, has
  // just been disabled.
  recipientButton_->setChecked(true);
  recipient_->setText(recipient);
  phone_->setText(phone);
}

void TDeleteForConditions::prepareReceived(const QString& from) {
  recipientButton_->setEnabled(false);
  recipient_->setEnabled(false);
  phoneButton_->setEnabled(false);
  phone_->setEnabled(false);
  fromButton_->setChecked(true);
  from_->setText(from.trimmed());
}

QLineEdit* TDeleteForConditions::checkedEdit() const {
  // When neither from nor phone is checked, recipient is used. This is the same fallback
  // expression() uses for the field name, so the text and the field always agree.
  if (fromButton_->isChecked()) return from_;
  if (phoneButton_->isChecked()) return phone_;
  return recipient_;
}

QString TDeleteForConditions::expression() const {
  const char* field = fromButton_->isChecked()    ? "FROM"
                      : phoneButton_->isChecked() ? "PHONE"
                                                  : "RECIPIENT";
  return faxlog::MatchExpression(field, checkedEdit()->text(), exact_->isChecked());
}

void TDeleteForConditions::OkButtonClick() {
  // A value of only spaces counts as empty; the message leaves the dialog open for another try.
  if (checkedEdit()->text().trimmed().isEmpty()) {
    Information("Please enter a value", this);
    return;
  }
  // The dialog is accepted only on Yes; No keeps it open with its values.
  if (AskYesNo("VERIFY DELETE", "Are you sure you wish to delete all faxes matching this criteria?",
               this))
    accept();
}

}  // namespace qvx
