// Any bytes through one converter input reader into an APF file.
#include "FuzzFile.h"
#include "faximage/ConverterEngine.h"
#include "faximage/InputType.h"
#include "faximage/TextReader.h"

namespace {

#if defined(QVX_FUZZ_READER_tiff)
// One reader per build is picked by macro, and text is the default.
const qvx::TFaxInputDocumentType kType = qvx::idTiff;
const char* kExt = "TIF";
#elif defined(QVX_FUZZ_READER_pcx)
const qvx::TFaxInputDocumentType kType = qvx::idPcx;
const char* kExt = "PCX";
#elif defined(QVX_FUZZ_READER_dcx)
const qvx::TFaxInputDocumentType kType = qvx::idDcx;
const char* kExt = "DCX";
#elif defined(QVX_FUZZ_READER_bmp)
const qvx::TFaxInputDocumentType kType = qvx::idBmp;
const char* kExt = "BMP";
#elif defined(QVX_FUZZ_READER_image)
const qvx::TFaxInputDocumentType kType = qvx::idImage;
const char* kExt = "PNG";
#elif defined(QVX_FUZZ_READER_pdf)
const qvx::TFaxInputDocumentType kType = qvx::idPdf;
const char* kExt = "PDF";
#else
const qvx::TFaxInputDocumentType kType = qvx::idText;
const char* kExt = "TXT";
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The result is ignored; the call runs only so that detection sees arbitrary bytes.
  qvx::detectInputType(data, size);  // telling the type reads any bytes too
  const std::string name = fuzzFile(data, size, kExt);
  const bool highRes = size % 2;
  std::unique_ptr<qvx::TConverterEngine> engine;
  int rc = 0;
  if (kType == qvx::idText) engine = qvx::createTextEngine(size % 3 ? 48 : 16, highRes, rc);
  else engine = qvx::createConverterEngine(kType);
  // A type with no engine ends the run.
  if (!engine) return 0;
  engine->highRes = highRes;
  // Every option comes from the size. For example, size 7 gives options 7, leftMargin 7%5*40=80,
  // linesPerPage 7%4*3=9, and pageWidth 1728 because 7%3 is not 0.
  engine->options = uint32_t(size % 32);
  engine->leftMargin = uint32_t(size % 5 * 40);
  engine->linesPerPage = uint32_t(size % 4 * 3);
  engine->pageWidth = size % 3 == 0 ? 2048 : 1728;
  // Bound the work: images of many thousand rows stop early.
  engine->status = [](qvx::TCvtStatusKind, const qvx::TConverterEngine& e) { return e.currentLine > 20000 || e.currentPage > 50; };
  // The output is written next to the input under the same name plus ".APF".
  qvx::runConversion(*engine, name, name + ".APF");
  return 0;
}
