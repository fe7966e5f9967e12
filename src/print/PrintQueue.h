#pragma once
// The system's print queues through CUPS: the default printer, the list of
// printers, and handing a PDF file to a queue.
#include <QString>
#include <QStringList>

namespace qvx {

// The queues CUPS offers (the server of $CUPS_SERVER or the local one).
QStringList PrinterNames();
// The system's default printer, or empty when there is none.
QString DefaultPrinterName();
// Queues `pdfFile` on `printer` (empty: the default printer) under `title`;
// returns the job number. Throws std::runtime_error with CUPS's text when
// there is no printer or the queue refuses the job.
int SubmitPdf(const QString& printer, const QString& pdfFile, const QString& title, int copies = 1);

}  // namespace qvx
