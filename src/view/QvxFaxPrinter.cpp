/*
 * Connects the fax printing job to the platform printer and to a status window. TQvxFaxPrinter
 * creates its QPrinter on first use and runs the print dialog to set FirstPage and LastPage.
 * PrintTarget turns the printer's state into a TFaxPrintTarget: the queue or PDF file, page
 * layout, resolution and copies. Two free functions set the printer's captions, first to program
 * defaults and then from the options dialog's choices. TQvxFaxPrinterStatus owns a status dialog
 * and fills it from FaxPrinter()->StatusFacts() on each update, and its Abort button calls
 * FaxPrinter()->Abort().
 */
#include "view/QvxFaxPrinter.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/WindowPlacement.h"

namespace qvx {

TQvxFaxPrinter::TQvxFaxPrinter() = default;

QPrinter& TQvxFaxPrinter::printer() {
  // The same QPrinter is reused by every later call, so the queue, sheet and copies chosen in one
  // dialog carry over to the next print.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

TQvxFaxPrinter::~TQvxFaxPrinter() = default;

bool TQvxFaxPrinter::PrintSetup(QWidget* parent) {
  QPrintDialog dialog(&printer(), parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // With no pages the range is 0..0 so the minimum never exceeds the maximum; with 12 pages it is
  // 1..12. printer() above has already created printer_.
  dialog.setMinMax(PageCount() == 0 ? 0 : 1, PageCount());
  // The dialog opens on the currently chosen pages.
  printer_->setFromTo(FirstPage, LastPage);
  if (dialog.exec() != QDialog::Accepted) return false;
  // A from-page of 0 is Qt's "no range", so that case falls to the else branch. The else branch
  // selects every page: 1..12 for 12 pages, 0..0 for none.
  if (printer_->printRange() == QPrinter::PageRange && printer_->fromPage() > 0) {
    FirstPage = printer_->fromPage();
    LastPage = printer_->toPage();
  } else {
    FirstPage = PageCount() == 0 ? 0 : 1;
    LastPage = PageCount();
  }
  return true;
}

TFaxPrintTarget TQvxFaxPrinter::PrintTarget() {
  // Starts from Target, so every field not set below keeps its stored value.
  TFaxPrintTarget target = Target;
  // Called only so that printer_ exists before it is dereferenced.
  printer();
  // Output goes to a file only for PDF output with a file name; in every other case the printer's
  // queue name is used.
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
    target.outputFile = printer_->outputFileName();
  } else {
    target.printer = printer_->printerName();
  }
  target.layout = printer_->pageLayout();
  target.resolution = printer_->resolution();
  // A copy count below 1 is raised to 1.
  target.copies = std::max(1, printer_->copyCount());
  return target;
}

// Both captions are filled in but switched off; ApplyPrintOptions turns them on when the user
// asks.
void ConfigureProgramFaxPrinter(TQvxCustomFaxPrinter& printer, const QString& headerCaption) {
  printer.Caption = "QVX Fax Printer";
  printer.FaxFooter.Caption = "Page: $P of $N";
  printer.FaxFooter.Enabled = false;
  printer.FaxHeader.Caption = headerCaption;
  printer.FaxHeader.Enabled = false;
  printer.MultiPage = false;
  // The status reports let pending window messages run.
  printer.OnFaxPrintStatus = [](int) { QCoreApplication::processEvents(); };
}

void ApplyPrintOptions(TQvxCustomFaxPrinter& printer, const TPrintOptions& options, const QString& headerCaption) {
  printer.PrintScale = options.Stretch ? psFitToPage : psNone;
  printer.MultiPage = options.MultiPage;
  printer.FaxHeader.Enabled = options.Header;
  // A caption is emptied as well as disabled when its option is off.
  printer.FaxHeader.Caption = options.Header ? headerCaption : "";
  printer.FaxFooter.Enabled = options.Footer;
  printer.FaxFooter.Caption = options.Footer ? "Page: $P of $N" : "";
}

// ---------------------------------------------------------------- status window

TStandardFaxPrinterStatusDisplay::TStandardFaxPrinterStatusDisplay(QWidget* parent) : QDialog(parent) {
  setObjectName("StandardFaxPrinterStatusDisplay");
  setWindowTitle("Print Status");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* info = new QGroupBox("Fax Information");
  auto* form = new QFormLayout(info);
  // Each call appends a right-aligned value label to the "Fax Information" form and returns it, so
  // the six labels appear in call order.
  auto value = [&](const QString& caption) {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(120);
    form->addRow(caption, label);
    return label;
  };
  filename_ = value("Filename");
  totalPages_ = value("Total Pages");
  resolution_ = value("Resolution");
  width_ = value("Width");
  firstPage_ = value("First Page to Print");
  lastPage_ = value("Last Page to Print");
  auto* statusBox = new QGroupBox("Status");
  auto* statusLayout = new QVBoxLayout(statusBox);
  status_ = new QLabel;
  status_->setAlignment(Qt::AlignCenter);
  statusLayout->addWidget(status_);
  auto* abort = new QPushButton("Abort");
  abort->setObjectName("Abort");
  // The button only emits abortClicked; the status component decides what aborting means.
  connect(abort, &QPushButton::clicked, this, &TStandardFaxPrinterStatusDisplay::abortClicked);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info);
  layout->addWidget(statusBox);
  layout->addWidget(abort, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TStandardFaxPrinterStatusDisplay::Refresh(const TFaxPrinterStatusFacts& f) {
  filename_->setText(f.fileName);
  totalPages_->setText(QString::number(f.totalPages));
  resolution_->setText(f.resolution);
  width_->setText(f.width);
  firstPage_->setText(QString::number(f.firstPage));
  lastPage_->setText(QString::number(f.lastPage));
  status_->setText(f.statusLine);
}

QString TStandardFaxPrinterStatusDisplay::statusText() const { return status_->text(); }

TQvxFaxPrinterStatus::TQvxFaxPrinterStatus(QWidget* parent)
    : display_(std::make_unique<TStandardFaxPrinterStatusDisplay>(parent)) {
  // The lambda's context is display_, so the connection goes away with the window. FaxPrinter() is
  // checked on each click because no printer may be attached.
  QObject::connect(display_.get(), &TStandardFaxPrinterStatusDisplay::abortClicked, display_.get(), [this] {
    if (FaxPrinter()) FaxPrinter()->Abort();
  });
}

TQvxFaxPrinterStatus::~TQvxFaxPrinterStatus() {
  // Clears the printer's link to this status object before the object is destroyed.
  if (FaxPrinter()) FaxPrinter()->SetStatusDisplay(nullptr);
}

void TQvxFaxPrinterStatus::SetCaption(const QString& caption) { display_->setWindowTitle(caption); }

bool TQvxFaxPrinterStatus::DisplayVisible() const { return display_->isVisible(); }

void TQvxFaxPrinterStatus::UpdateDisplay(bool first, bool last) {
  // The facts are refreshed on every call, not only on the first and last.
  if (FaxPrinter()) display_->Refresh(FaxPrinter()->StatusFacts());
  // A call with both first and last set only shows the window, because the hide sits in the else
  // branch.
  if (first) {
    CentreWindow(display_.get(), nullptr);
    display_->show();
  } else if (last) {
    display_->hide();
  }
}

}  // namespace qvx
