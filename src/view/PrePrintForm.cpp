/*
 * Builds the modal print-options dialog: two page spin boxes, four option check boxes and
 * Ok/Cancel. The caller loads it with SetPageRange and SetCheckBoxes before running it. After Ok,
 * the caller reads the spin boxes directly and the check boxes through ReadCheckBoxes. Ok is
 * refused while an enabled ToPage is below FromPage.
 */
#include "view/PrePrintForm.h"

#include <QCheckBox>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/Prompts.h"

namespace qvx {

TPrePrintForm::TPrePrintForm(QWidget* parent) : QDialog(parent) {
  setObjectName("PrePrintForm");
  setWindowTitle("Print");
  // CustomizeWindowHint clears Qt's default title-bar hints, and only the title hint is added
  // back.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto spin = [](const char* name, const QString& hint) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // 1 to 1000 is only the starting range; SetPageRange later narrows the maximum to the fax's
    // page count.
    box->setRange(1, 1000);
    box->setToolTip(hint);
    return box;
  };
  FromPage = spin("FromPage", "Starting page to print from");
  ToPage = spin("ToPage", "Ending page to print from");
  auto check = [](const char* name, const QString& caption, const QString& hint, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setChecked(checked);
    return box;
  };
  PrintMultiPage = check("PrintMultiPage", "Print 4 faxes to a page",
                         "Print four fax pages per printed page (two\rfax pages per printed page if landscape)", false);
  StretchToFit = check("StretchToFit", "Stretch/shrink faxes to fit on page",
                       "Stretch or shrink each page so that it fits on a full sheet of printed paper", false);
  PrintHeader = check("PrintHeader", "Print Header", "Print a header giving identifying info about the fax", true);
  PrintFooter = check("PrintFooter", "Print Footer", "Prints page numbers in the footer", true);

  auto* pages = new QFormLayout;
  pages->addRow("From Page:", FromPage);
  pages->addRow("To Page:", ToPage);
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("Ok");
  ok->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pages);
  for (QCheckBox* box : {PrintMultiPage, StretchToFit, PrintHeader, PrintFooter}) layout->addWidget(box);
  layout->addWidget(buttons);
  // The dialog takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPrePrintForm::SetPageRange(int first, int last, int pageCount) {
  // The maximum is at least 1, so a fax of 0 pages gives 1..1 rather than a maximum below the
  // minimum. QSpinBox::setValue clamps into the range, so SetPageRange(1, 12, 10) shows 1 to 10.
  for (QSpinBox* box : {FromPage, ToPage}) box->setMaximum(std::max(1, pageCount));
  FromPage->setValue(first);
  ToPage->setValue(last);
}

void TPrePrintForm::SetCheckBoxes(const TPrintOptions& options) {
  PrintMultiPage->setChecked(options.MultiPage);
  PrintHeader->setChecked(options.Header);
  PrintFooter->setChecked(options.Footer);
  StretchToFit->setChecked(options.Stretch);
}

void TPrePrintForm::ReadCheckBoxes(TPrintOptions& options) const {
  // A disabled multi-page box leaves the caller's MultiPage value as it was.
  if (PrintMultiPage->isEnabled()) options.MultiPage = PrintMultiPage->isChecked();
  options.Header = PrintHeader->isChecked();
  options.Footer = PrintFooter->isChecked();
  options.Stretch = StretchToFit->isChecked();
}

void TPrePrintForm::accept() {
  // The range check only runs while ToPage is enabled. A failed check returns without closing, so
  // the user can correct the pages.
  if (ToPage->isEnabled() && ToPage->value() < FromPage->value()) {
    Beep();
    return;
  }
  QDialog::accept();
}

}  // namespace qvx
