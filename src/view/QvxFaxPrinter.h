#pragma once
// TQvxFaxPrinter: the fax printer over the platform printer. The print
// layout and the job are print/FaxPrinter.h's; QPrinter holds the queue,
// sheet, orientation, resolution and copies the user chose (or an output
// PDF file), and its dialog is the printer setup.
#include <QDialog>
#include <QPrinter>
#include <memory>

#include "print/FaxPrinter.h"
#include "settings/PrintOptions.h"

class QLabel;

namespace qvx {

class TQvxFaxPrinter : public TQvxCustomFaxPrinter {
 public:
  TQvxFaxPrinter();
  ~TQvxFaxPrinter() override;

  // Made on first use: asking the system for its printers can take a while.
  QPrinter& printer();
  // The print dialog with the file's page range; on OK its range becomes
  // the pages to print. True when OK was chosen.
  bool PrintSetup(QWidget* parent = nullptr);

 protected:
  TFaxPrintTarget PrintTarget() override;

 private:
  std::unique_ptr<QPrinter> printer_;
};

// The status window: the fax's facts, the status line and "Abort".
class TStandardFaxPrinterStatusDisplay : public QDialog {
  Q_OBJECT
 public:
  explicit TStandardFaxPrinterStatusDisplay(QWidget* parent = nullptr);
  void Refresh(const TFaxPrinterStatusFacts& facts);
  QString statusText() const;

 signals:
  void abortClicked();

 private:
  QLabel *filename_, *totalPages_, *resolution_, *width_, *firstPage_, *lastPage_, *status_;
};

// The status component: makes its display window with itself, shows it
// when a print starts and hides it at the end; "Abort" aborts the print.
class TQvxFaxPrinterStatus : public TQvxAbstractFaxPrinterStatus {
 public:
  explicit TQvxFaxPrinterStatus(QWidget* parent = nullptr);
  ~TQvxFaxPrinterStatus() override;
  void UpdateDisplay(bool first, bool last) override;
  bool DisplayVisible() const override;
  void SetCaption(const QString& caption);
  TStandardFaxPrinterStatusDisplay* display() const { return display_.get(); }

 private:
  std::unique_ptr<TStandardFaxPrinterStatusDisplay> display_;
};

// The fonts and captions of the program's two fax printers (main window and
// viewer): "QVX Fax Printer", Arial header and footer, both off.
void ConfigureProgramFaxPrinter(TQvxCustomFaxPrinter& printer, const QString& headerCaption);

// The print options chosen in the print options dialog: fit to page or true
// size, multi-page, the footer "Page: $P of $N" and the header
// `headerCaption` when on (empty captions when off).
void ApplyPrintOptions(TQvxCustomFaxPrinter& printer, const TPrintOptions& options, const QString& headerCaption);

}  // namespace qvx
