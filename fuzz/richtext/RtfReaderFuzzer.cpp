// Any bytes through the RTF reader. What it reads must survive the writer:
// the written RTF reads again without error and writes the same text.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdlib>

#include "richtext/Rtf.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  new QGuiApplication(*argc, *argv);  // fonts and pictures need one
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument document;
  qvx::TPageLayout page;
  try {
    qvx::readRtf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), document, &page);
  } catch (const qvx::ERtfError&) {
    return 0;
  }
  const QByteArray written = qvx::writeRtf(document, page);
  QTextDocument again;
  qvx::TPageLayout againPage;
  qvx::readRtf(written, again, &againPage);  // an error here escapes and is reported
  if (qvx::writeRtf(again, againPage) != written) std::abort();
  return 0;
}
