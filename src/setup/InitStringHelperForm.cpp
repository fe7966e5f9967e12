/*
 * Builds the init string helper dialog and turns the way it closes into a string. The modem kind
 * is preselected from the current string, and the hang-up box starts from whether the current
 * string already hangs up early. resultString then maps OK, Leave it Blank and Cancel to the
 * built, empty or unchanged string.
 */
#include "setup/InitStringHelperForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "help/HelpContexts.h"
#include "modem/InitStrings.h"
#include "setup/SetupWindows.h"

namespace qvx {

namespace {

// A label that toggles its check box when clicked.
class TToggleLabel : public QLabel {
 public:
  TToggleLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {}

 protected:
  // Any mouse button toggles the box, so the long wrapped text acts like the check box's own
  // caption.
  void mousePressEvent(QMouseEvent*) override { box_->toggle(); }

 private:
  QCheckBox* box_;
};

}  // namespace

TModemInitStringHelperForm::TModemInitStringHelperForm(const std::string& current, bool withHangUpBox,
                                                       QWidget* parent)
    : QDialog(parent), current_(current), withHangUpBox_(withHangUpBox) {
  setObjectName("TModemInitStringHelperForm");
  setWindowTitle("Modem Initialization String Helper");
  MakeFixedDialog(this);
  auto* layout = new QVBoxLayout(this);

  auto* group = new QGroupBox("I have a:", this);
  auto* groupLayout = new QVBoxLayout(group);
  ModemType = new QButtonGroup(this);
  for (int i = 0; i < int(ModemKinds().size()); ++i) {
    auto* item = new QRadioButton(ModemKinds()[std::size_t(i)].itemText, group);
    // Button ids equal ModemKinds indexes, so the checked id can be passed straight to
    // BuildInitString.
    ModemType->addButton(item, i);
    groupLayout->addWidget(item);
  }
  ModemType->button(PreselectModemKind(current))->setChecked(true);
  layout->addWidget(group);

  CheckAT7 = new QCheckBox(this);
  CheckAT7->setChecked(HangsUpEarly(current));
  CheckAT7Label = new TToggleLabel(
      "The Faxmodem frequently hangs up before the faxmodem/fax machine on the other end answers and/or I have "
      "problems with international calls",
      CheckAT7, this);
  CheckAT7Label->setWordWrap(true);
  auto* hangUpRow = new QHBoxLayout;
  hangUpRow->addWidget(CheckAT7, 0, Qt::AlignTop);
  hangUpRow->addWidget(CheckAT7Label, 1);
  layout->addLayout(hangUpRow);
  // For the receiving helper the box is hidden rather than left out, so resultString can still
  // read it; BuildInitString is told whether it was offered.
  CheckAT7->setVisible(withHangUpBox);
  CheckAT7Label->setVisible(withHangUpBox);

  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  leaveBlank_ = new QPushButton("Leave it Blank", this);
  auto* cancel = new QPushButton("Cancel", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(leaveBlank_, &QPushButton::clicked, this, [this] { done(LeaveBlankResult); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(leaveBlank_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  AddHelpKey(this, kHelpInitStrings);
}

std::string TModemInitStringHelperForm::resultString() const {
  switch (result()) {
    case Accepted: return BuildInitString(ModemType->checkedId(), withHangUpBox_, CheckAT7->isChecked());
    case LeaveBlankResult: return {};
    // Reject gives 0 here, covering Cancel and closing the window, so the caller's string comes
    // back unchanged.
    default: return current_;
  }
}

std::string RunInitStringHelper(QWidget* parent, const std::string& current, bool withHangUpBox) {
  TModemInitStringHelperForm form(current, withHangUpBox, parent);
  CentreDialog(&form);
  form.exec();
  return form.resultString();
}

}  // namespace qvx
