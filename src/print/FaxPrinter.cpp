/*
 * Prints a fax file without windows. SetFileName reads the page count, resolution and width
 * through the unpacker and sets the range to the whole file. Print then draws FirstPage..LastPage
 * into a PDF and either commits it to an output file or hands a temporary file to a print queue.
 * Events are pumped throughout, so Abort can run in the middle of printing: it clears printing_
 * and sets the unpacker's abort option, and printPages checks printing_ after each pump and
 * returns early. Status changes go to OnFaxPrintStatus and to the attached display, which is
 * linked both ways through printer_.
 */
#include "print/FaxPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <memory>
#include <stdexcept>

#include "common/ProcessSwitches.h"
#include "print/MarginCodes.h"
#include "print/PrintQueue.h"

namespace qvx {

QString FaxPrintStatusText(int code) {
  switch (code) {
    case fpsIdle: return "Idle";
    case fpsComposing: return "Composing";
    case fpsRendering: return "Rendering";
    case fpsSubmitting: return "Submitting";
    case fpsConverting: return "Converting";
  }
  // An unknown code gives an empty text, so the status line would then start with a blank.
  return {};
}

TFaxPrintTarget DefaultPrintTarget() {
  TFaxPrintTarget target;
  // Only the US measurement system selects Letter; 6.35 mm is a quarter inch.
  const bool us = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
  target.layout = QPageLayout(QPageSize(us ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                              QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
  return target;
}

void ProcessPendingMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

QImage MonoBitmapImage(const TMonoBitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  // This QImage constructor does not copy, so the image is valid only while `bitmap` lives. Colour
  // index 0 is black and 1 is white, so set bits show white.
  QImage image(bitmap.bits.data(), bitmap.width, bitmap.height, bitmap.rowBytes, QImage::Format_Mono);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  return image;
}

TQvxCustomFaxPrinter::TQvxCustomFaxPrinter() {
  FaxFooter.Caption = "PAGE: $P of $N";
  FaxFooter.Enabled = true;
  FaxHeader.Caption = "FILE: $F";
  FaxHeader.Enabled = true;
  QFont font("Arial");  // 11 pixels on a 96 dpi screen
  font.setPointSize(8);
  FaxHeader.Font = FaxFooter.Font = font;
  // Pending events run while a page is decoded, so Abort can be pressed.
  unpacker_.ProcessMessage = [] {
    ProcessPendingMessages();
    return 0;
  };
}

// Detaches the display so it keeps no pointer to a destroyed printer.
TQvxCustomFaxPrinter::~TQvxCustomFaxPrinter() { SetStatusDisplay(nullptr); }

void TQvxCustomFaxPrinter::SetStatusDisplay(TQvxAbstractFaxPrinterStatus* status) {
  // The old display's back pointer is cleared first, so at most one display points at this
  // printer.
  if (status_) status_->printer_ = nullptr;
  status_ = status;
  if (status_) status_->printer_ = this;
}

void TQvxCustomFaxPrinter::SetFileName(const QString& name) {
  // The same name returns early without rereading the file, even if it has changed.
  if (name == fileName_) return;
  fileName_ = name;
  pageCount_ = 0;
  highRes_ = wide_ = false;
  FirstPage = LastPage = 0;
  if (name.isEmpty()) return;
  unpacker_.SetInFileName(name.toStdString());
  pageCount_ = unpacker_.GetFaxPageCount();
  if (pageCount_ > 0) {
    highRes_ = unpacker_.FaxIsHighRes();
    wide_ = unpacker_.FaxIsWide();
  }
  // For example, a 5-page file gives range 1..5, and a file with no pages gives 0..0.
  FirstPage = pageCount_ == 0 ? 0 : 1;
  LastPage = pageCount_;
}

void TQvxCustomFaxPrinter::setStatus(int code) {
  // Callbacks fire only on a real change, but events are pumped on every call so Abort can take
  // effect.
  if (code != status_code_) {
    status_code_ = code;
    if (OnFaxPrintStatus) OnFaxPrintStatus(code);
    if (status_ && status_->DisplayVisible()) {
      try {
        // Errors from the display are swallowed so they cannot stop the print.
        status_->UpdateDisplay(false, false);
      } catch (const std::exception&) {
      }
    }
  }
  ProcessPendingMessages();
}

void TQvxCustomFaxPrinter::log(int code) {
  if (OnFaxPrintLog) OnFaxPrintLog(code);
}

void TQvxCustomFaxPrinter::updateStatus(bool first, bool last) {
  if (status_) status_->UpdateDisplay(first, last);
}

TFaxPrinterStatusFacts TQvxCustomFaxPrinter::StatusFacts() const {
  TFaxPrinterStatusFacts f;
  // For example, "/tmp/fax1.apf" becomes "FAX1.APF".
  f.fileName = QFileInfo(fileName_).fileName().toUpper();
  f.totalPages = pageCount_;
  f.resolution = highRes_ ? "high" : "standard";
  f.width = wide_ ? "2048" : "1728";
  f.firstPage = FirstPage;
  f.lastPage = LastPage;
  // Counts against LastPage rather than the file's page count, for example "Rendering 2 of 5".
  f.statusLine = FaxPrintStatusText(status_code_) + " " + QString::number(currentPage_) + " of " +
                 QString::number(LastPage);
  return f;
}

namespace {

// The pause of the print wait switch: 2 ticks with events running.
void printWait() {
  if (!PrintWaitSwitch) return;
  QElapsedTimer t;
  t.start();
  // 110 ms is two 55 ms ticks.
  while (t.elapsed() < 110) {
    ProcessPendingMessages();
    QThread::msleep(10);
  }
  ProcessPendingMessages();
}

}  // namespace

void TQvxCustomFaxPrinter::printPages(QPainter& painter, QPdfWriter& writer, bool landscape) {
  const QRect sheet(0, 0, writer.width(), writer.height());
  for (int page = FirstPage; page <= LastPage; ++page) {
    currentPage_ = page;
    ProcessPendingMessages();
    // The index counts from the start of the range; StartsSheet and SheetSlot use it to place
    // several pages per sheet when MultiPage is set.
    const int index = page - FirstPage;
    // The first page goes on the sheet the painter opened, so a new page is started only for a
    // later page that StartsSheet says begins a sheet.
    if (index > 0 && printing_ && StartsSheet(index, MultiPage, landscape)) writer.newPage();
    ProcessPendingMessages();
    // Checked after the pump because Abort may have run inside it.
    if (!printing_) return;
    if (OnNextPage) OnNextPage(page, pageCount_);

    setStatus(fpsConverting);
    // The bitmap must outlive `image`, which shares its bits.
    const std::unique_ptr<TMonoBitmap> bitmap = unpacker_.PageToBitmap(page);
    ProcessPendingMessages();
    if (!printing_) return;

    setStatus(fpsComposing);
    const QImage image = MonoBitmapImage(*bitmap);
    QRect slot = SheetSlot(sheet, index, MultiPage, landscape);
    ProcessPendingMessages();
    if (printing_ && FaxHeader.Enabled)
      DrawHeader(painter, slot, FaxHeader,
                 ExpandMarginCodes(FaxHeader.Caption, CurrentMarginValues(fileName_, pageCount_, page)), MultiPage);
    ProcessPendingMessages();
    if (printing_ && FaxFooter.Enabled)
      DrawFooter(painter, slot, FaxFooter,
                 ExpandMarginCodes(FaxFooter.Caption, CurrentMarginValues(fileName_, pageCount_, page)), MultiPage);
    const QSize size = OutputSize(slot, image.size(), PrintScale, writer.resolution());

    setStatus(fpsRendering);
    // A null image from an empty bitmap draws nothing, but the status still moves on to
    // Submitting.
    if (printing_ && !image.isNull()) {
      printWait();
      painter.drawImage(QRect(slot.topLeft(), size), image);
      printWait();
    }
    setStatus(fpsSubmitting);
  }
}

void TQvxCustomFaxPrinter::Print() {
  // With no pages, Print returns without logging or touching the status.
  if (pageCount_ == 0) {
    currentPage_ = 0;
    return;
  }
  status_code_ = fpsIdle;
  updateStatus(true, false);
  log(plStarted);
  // Clears an abort left over from an earlier Abort.
  unpacker_.SetOptions(unpacker_.Options() & ~uint32_t(uoAbort));

  const TFaxPrintTarget target = PrintTarget();
  // The document is written aside: a file target is replaced only by a
  // complete document, a queue gets it only once it is complete.
  std::unique_ptr<QFileDevice> file;
  // A QSaveFile writes aside and replaces the target only on commit; the temporary file gets a
  // unique name from the XXXXXX pattern.
  if (!target.outputFile.isEmpty())
    file = std::make_unique<QSaveFile>(target.outputFile);
  else
    file = std::make_unique<QTemporaryFile>(QDir::temp().filePath("quorvex-print-XXXXXX.pdf"));
  // Resets the state, logs the failure, hides the display and throws, so it never returns.
  auto fail = [&](const std::string& why) {
    printing_ = false;
    currentPage_ = 0;
    log(plFailed);
    status_code_ = fpsIdle;
    updateStatus(false, true);
    throw std::runtime_error(why);
  };
  if (!file->open(QIODevice::WriteOnly))
    fail("Cannot write " + file->fileName().toStdString() + ": " + file->errorString().toStdString());

  bool finished = false;
  {
    // The writer and painter live in this block, so both are gone before the file is committed or
    // submitted.
    QPdfWriter writer(file.get());
    writer.setPageLayout(target.layout);
    writer.setResolution(target.resolution);
    writer.setTitle(Caption);
    writer.setCreator("Quorvex");
    QPainter painter;
    if (!painter.begin(&writer)) fail("Cannot start the print document");
    // Set only once the painter has started, so an earlier Abort does nothing.
    printing_ = true;
    try {
      printPages(painter, writer, target.layout.orientation() == QPageLayout::Landscape);
    } catch (const std::exception& e) {
      painter.end();
      // Cancelling means the output file is never replaced; fail then throws a new exception
      // carrying the same message.
      if (auto* save = dynamic_cast<QSaveFile*>(file.get())) save->cancelWriting();
      fail(e.what());
    }
    ProcessPendingMessages();
    // printing_ is still true only if no Abort ran during the pumps.
    finished = printing_;
    painter.end();
  }
  // The temporary file is removed when `file` goes out of scope; Abort has already logged and
  // hidden the display.
  if (!finished) {  // aborted: nothing goes out
    if (auto* save = dynamic_cast<QSaveFile*>(file.get())) save->cancelWriting();
    currentPage_ = 0;
    return;
  }
  if (auto* save = dynamic_cast<QSaveFile*>(file.get())) {
    if (!save->commit()) fail("Cannot write " + target.outputFile.toStdString() + ": " + save->errorString().toStdString());
  } else {
    // Closing flushes the PDF before the queue is given its name.
    file->close();
    try {
      SubmitPdf(target.printer, file->fileName(), Caption, target.copies);
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  printing_ = false;
  log(plFinished);
  status_code_ = fpsIdle;
  updateStatus(false, true);
  currentPage_ = 0;
}

void TQvxCustomFaxPrinter::Abort() {
  // Reset even when not printing; no status callback fires for it.
  status_code_ = fpsIdle;
  if (printing_) {
    // Print clears this option again when it next starts.
    unpacker_.SetOptions(unpacker_.Options() | uoAbort);
    printing_ = false;
    currentPage_ = 0;
    log(plAborted);
    updateStatus(false, true);
  }
  ProcessPendingMessages();
}

}  // namespace qvx
