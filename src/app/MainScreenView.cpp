// The main window's View and Print commands: the current fax (a received
// fax's file, or an outgoing fax rendered for the purpose) shown in the
// viewer window or printed with the print options dialog.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QCheckBox>
#include <QTableView>
#include <filesystem>

#include "app/MainScreen.h"
#include "common/ProgramDirectory.h"
#include "faxlog/FaxLogTable.h"
#include "faxlog/FaxRecords.h"
#include "settings/PrintOptions.h"
#include "ui/Prompts.h"
#include "ui/WindowPlacement.h"
#include "view/FaxViewerWindow.h"
#include "view/PrePrintForm.h"
#include "view/QvxFaxPrinter.h"

namespace qvx {

void TMainScreen::connectViewCommands() {
  // faxPrinter() dereferences this printer, so it is usable only after this method has run.
  qvxFaxPrinter1 = std::make_unique<TQvxFaxPrinter>();
  qvxFaxPrinterStatus1 = std::make_unique<TQvxFaxPrinterStatus>(this);
  ConfigureProgramFaxPrinter(*qvxFaxPrinter1, "FILE: $F");
  qvxFaxPrinter1->SetStatusDisplay(qvxFaxPrinterStatus1.get());
  qvxFaxPrinterStatus1->SetCaption("Print Status");

  connect(ViewFaxButton, &QAction::triggered, this, [this] { mnuViewPrintClick(false); });
  connect(mnuViewPrint, &QAction::triggered, this, [this] { mnuViewPrintClick(false); });
  connect(Printbutton, &QAction::triggered, this, [this] { mnuViewPrintClick(true); });
  // A double click views only while the View button is enabled, so the same enabling rules apply
  // to it.
  for (QTableView* grid : {FaxGrid, RecFaxGrid})
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
      if (ViewFaxButton->isEnabled()) mnuViewPrintClick(false);
    });
  // Received faxes are viewed from their files, outgoing ones rendered.
  available_.insert(TMainCommand::ViewPrint);
  available_.insert(TMainCommand::ViewPrintOutgoing);
}

namespace {

// The hourglass and the status line for the length of a command.
class TBusyStatus {
 public:
  // processEvents lets the hourglass and the status text show before the work starts.
  TBusyStatus(QLabel* status, const QString& text) : status_(status) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status_->setText(text);
    QCoreApplication::processEvents();
  }
  ~TBusyStatus() {
    restoreCursor();
    status_->clear();
  }
  // busy_ makes this a one-time restore, so an early call and the destructor together pop the
  // override cursor only once.
  void restoreCursor() {
    if (busy_) QApplication::restoreOverrideCursor();
    busy_ = false;
  }

 private:
  QLabel* status_;
  bool busy_ = true;
};

}  // namespace

void TMainScreen::mnuViewPrintClick(bool print) {
  const bool received = page() == kReceivedPage;
  // Received faxes need ViewPrint, outgoing ones ViewPrintOutgoing; an unavailable command returns
  // silently.
  if (!commandAvailable(received ? TMainCommand::ViewPrint : TMainCommand::ViewPrintOutgoing)) return;
  faxlog::FaxLogTable& log = received ? *RecTable : *FaxTable;
  // A closed or empty log only beeps.
  if (!log.isOpen() || log.table().isEmpty()) {
    Beep();
    return;
  }
  xbase::Table& t = log.table();
  QString faxFile;
  {
    TBusyStatus busy(status, "Preparing files for viewing...");
    if (received) {
      faxFile = QString::fromStdString(faxlog::ReceivedFaxPath(t, receiveDirectory()).string());
      if (!std::filesystem::is_regular_file(faxFile.toStdString())) {
        // Every message and dialog below is preceded by restoreCursor, so none appears under the
        // hourglass; the status text stays until the block ends.
        busy.restoreCursor();
        Information("Fax file is missing", this);
        return;
      }
    } else {
      // CreateFaxFile has already told the user why it failed; this adds the summary the caller
      // expects.
      faxFile = CreateFaxFile();
      if (faxFile.isEmpty()) {
        busy.restoreCursor();
        Information("Error creating fax file", this);
        return;
      }
    }
    const QString description = faxlog::ViewDescriptionLine(t, received, faxFile);
    if (print) {
      busy.restoreCursor();
      PrintFaxFile(faxFile, description);
    } else {
      status->setText("Loading viewer...");
      QCoreApplication::processEvents();
      TFaxViewer viewer(this);
      viewer.FileToShow = faxFile;
      viewer.PrintHeaderCaption = description;
      // The status line is cleared before the modal viewer runs, because the busy object is
      // destroyed only after exec returns.
      status->clear();
      busy.restoreCursor();
      viewer.exec();
    }
  }
  // The busy object has been destroyed here, so the cursor and the status line are back to normal.
  SetButtons();
  // Only the rendered outgoing file is removed, after viewing or printing; a received fax's own
  // file is kept. Removal errors are ignored through the error code.
  if (!received) {
    std::error_code ec;
    std::filesystem::remove(faxFile.toStdString(), ec);
  }
}

void TMainScreen::PrintFaxFile(const QString& faxFile, const QString& description) {
  TQvxFaxPrinter& printer = *qvxFaxPrinter1;
  TPrintOptions options = LoadPrintOptions();
  try {
    printer.SetFileName("");  // the facts are read afresh, even for a file of the same name
    printer.SetFileName(faxFile);
  } catch (const std::exception& e) {
    ShowMessage(QString::fromStdString(e.what()), this);
    return;
  }
  // The printer starts with the file's whole range, 1 to its page count.
  const int count = printer.PageCount();
  printer.FirstPage = 1;
  printer.LastPage = count;
  TPrePrintForm form(this);
  form.SetPageRange(1, count, count);
  form.SetCheckBoxes(options);
  CentreWindow(&form, this);
  const bool ok = form.exec() == QDialog::Accepted;
  // The check boxes are read and saved even when the dialog was cancelled, so option changes
  // persist either way.
  form.ReadCheckBoxes(options);
  SavePrintOptions(options);
  if (!ok) return;
  // The range chosen in the dialog replaces the whole-file range set before it.
  printer.FirstPage = form.FromPage->value();
  printer.LastPage = form.ToPage->value();
  ApplyPrintOptions(printer, options, description);
  // A print failure is shown to the user and not passed on.
  try {
    printer.Print();
  } catch (const std::exception& e) {
    ShowMessage(QString::fromStdString(e.what()), this);
  }
}

}  // namespace qvx
