/*
 * Uses the CUPS client API to list print queues, find the default queue and submit a PDF file as a
 * job. Each lookup fetches a fresh destination list and frees it before returning. SubmitPdf turns
 * an empty printer name into the default queue before submitting.
 */
#include "print/PrintQueue.h"

#include <cups/cups.h>
#include <stdexcept>
#include <string>

namespace qvx {

QStringList PrinterNames() {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  QStringList names;
  for (int i = 0; i < n; ++i)
    if (!dests[i].instance) names << QString::fromUtf8(dests[i].name);
  cupsFreeDests(n, dests);
  return names;
}

QString DefaultPrinterName() {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  QString name;
  // A null name asks for the destination marked as default; its name is copied before the list is
  // freed.
  if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) name = QString::fromUtf8(d->name);
  cupsFreeDests(n, dests);
  if (name.isEmpty()) {
    // Falls back to the server's default when no destination in the list is marked as default.
    if (const char* def = cupsGetDefault2(CUPS_HTTP_DEFAULT)) name = QString::fromUtf8(def);
  }
  return name;
}

int SubmitPdf(const QString& printer, const QString& pdfFile, const QString& title, int copies) {
  const QString queue = printer.isEmpty() ? DefaultPrinterName() : printer;
  if (queue.isEmpty()) throw std::runtime_error("No printer: the system has no default printer");
  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption("document-format", "application/pdf", count, &options);
  // A count of 1 or less sends no copies option.
  if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), pdfFile.toUtf8().constData(),
                                 title.toUtf8().constData(), count, options);
  cupsFreeOptions(count, options);
  // cupsPrintFile2 returns 0 on failure and leaves the reason in cupsLastErrorString.
  if (job == 0)
    throw std::runtime_error("Printer " + queue.toStdString() + " refused the job: " + cupsLastErrorString());
  return job;
}

}  // namespace qvx
