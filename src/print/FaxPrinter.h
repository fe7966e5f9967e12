#pragma once
// The fax printer without windows: prints a range of an APF file's pages,
// one or several per sheet, fitted or at true size, with header and footer
// lines, into a PDF that goes to a CUPS queue or to a file. The program's
// TQvxFaxPrinter (view/) takes its target from a QPrinter; qvxfax print
// uses this class as it is.
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <functional>

#include "faximage/QvxFaxUnpacker.h"
#include "print/PrintLayout.h"

class QPainter;
class QPdfWriter;

namespace qvx {

// Status codes and their texts.
enum TFaxPrintStatusCode { fpsIdle = 0, fpsComposing = 1, fpsRendering = 2, fpsSubmitting = 3, fpsConverting = 4 };
QString FaxPrintStatusText(int code);  // "Idle", "Composing", ...

// Log codes reported through OnFaxPrintLog.
enum TFaxPrintLogCode { plStarted = 0, plFinished = 1, plAborted = 2, plFailed = 3 };

// Where a print goes.
struct TFaxPrintTarget {
  QString printer;     // CUPS queue; empty: the system's default printer
  QString outputFile;  // when set, the PDF is written to this file instead
  QPageLayout layout;  // sheet size, orientation and the margins of the printable area
  int resolution = 300;
  int copies = 1;
};
// Portrait sheets of the locale's paper (Letter in the US, else A4) with
// 6.35 mm margins, at 300 dots per inch, to the default printer.
TFaxPrintTarget DefaultPrintTarget();

class TQvxCustomFaxPrinter;

// A status display: shown when a print starts, refreshed on each status
// change, hidden at the end or on abort.
class TQvxAbstractFaxPrinterStatus {
 public:
  virtual ~TQvxAbstractFaxPrinterStatus() = default;
  // first: show the display; last: hide it; neither: refresh its values.
  virtual void UpdateDisplay(bool first, bool last) = 0;
  virtual bool DisplayVisible() const = 0;
  TQvxCustomFaxPrinter* FaxPrinter() const { return printer_; }

 private:
  friend class TQvxCustomFaxPrinter;
  TQvxCustomFaxPrinter* printer_ = nullptr;
};

// What a status display shows.
struct TFaxPrinterStatusFacts {
  QString fileName;    // without directory, in capitals
  int totalPages = 0;
  QString resolution;  // "standard" or "high"
  QString width;       // "1728" or "2048"
  int firstPage = 0, lastPage = 0;
  QString statusLine;  // e.g. "Rendering 2 of 5"
};

class TQvxCustomFaxPrinter {
 public:
  TQvxCustomFaxPrinter();
  virtual ~TQvxCustomFaxPrinter();
  TQvxCustomFaxPrinter(const TQvxCustomFaxPrinter&) = delete;
  TQvxCustomFaxPrinter& operator=(const TQvxCustomFaxPrinter&) = delete;

  QString Caption = "Qvx Fax Printer";  // the print job's title
  TQvxFaxPrinterMargin FaxFooter;
  TQvxFaxPrinterMargin FaxHeader;
  bool MultiPage = false;
  TFaxPrintScale PrintScale = psFitToPage;
  TFaxPrintTarget Target = DefaultPrintTarget();

  std::function<void(int currentPage, int pageCount)> OnNextPage;
  std::function<void(int logCode)> OnFaxPrintLog;
  std::function<void(int statusCode)> OnFaxPrintStatus;

  TQvxAbstractFaxPrinterStatus* StatusDisplay() const { return status_; }
  void SetStatusDisplay(TQvxAbstractFaxPrinterStatus* status);

  const QString& FileName() const { return fileName_; }
  // A new name reads the file's page count, resolution and width (raising
  // the unpacker's exception for a bad file) and makes the range the whole
  // file; the same name again does nothing; an empty name clears the facts.
  void SetFileName(const QString& name);
  int FirstPage = 0;
  int LastPage = 0;
  int PageCount() const { return pageCount_; }
  int CurrentPage() const { return currentPage_; }
  bool HighRes() const { return highRes_; }
  bool Wide() const { return wide_; }
  int StatusCode() const { return status_code_; }
  bool Printing() const { return printing_; }

  // Prints pages FirstPage..LastPage. Returns when the job has been handed
  // to its target or aborted; a page that cannot be read or a target that
  // refuses the job raises an exception (log code 3) and prints nothing.
  void Print();
  // Stops a running print; nothing of it is printed.
  void Abort();

  TFaxPrinterStatusFacts StatusFacts() const;

 protected:
  // Where the next print goes; Target unless a subclass knows better.
  virtual TFaxPrintTarget PrintTarget() { return Target; }

 private:
  void setStatus(int code);
  void log(int code);
  void updateStatus(bool first, bool last);
  void printPages(QPainter& painter, QPdfWriter& writer, bool landscape);

  QString fileName_;
  int pageCount_ = 0;
  int currentPage_ = 0;
  bool highRes_ = false;
  bool wide_ = false;
  int status_code_ = fpsIdle;
  bool printing_ = false;
  TQvxAbstractFaxPrinterStatus* status_ = nullptr;
  TQvxFaxUnpacker unpacker_;
};

// A page bitmap of the unpacker (set bits white) as a QImage sharing its
// bits: white where the bit is set, black elsewhere.
QImage MonoBitmapImage(const TMonoBitmap& bitmap);

// Lets pending events run (when there is an application object).
void ProcessPendingMessages();

}  // namespace qvx
