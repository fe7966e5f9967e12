#include "faximage/ConverterEngine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"
#include "faximage/OpenError.h"

namespace qvx {

void TConverterEngine::decideImageLayout(int64_t w) {
  const int64_t room = int64_t(pageWidth) - int64_t(std::min<uint32_t>(leftMargin, uint32_t(pageWidth)));
  doubleWidth = (options & coDoubleWidth) && !highRes && room >= 2 * w;
  halfHeight = (options & coHalfHeight) && !highRes && !doubleWidth;
  centerOffset = 0;
  if ((options & coCenterImage) && pageWidth - w > 15) {
    // The offset centres the image on the whole page, but the rows also start
    // after the left margin: never shift them further than the room left there.
    const int64_t scale = doubleWidth ? 2 : 1;
    const int64_t centred = (pageWidth - scale * w) / (16 * scale);
    const int64_t fits = std::max<int64_t>(0, (room / scale - w) / 8);
    centerOffset = int(std::min(centred, fits));
  }
}

size_t TConverterEngine::codeRasterLine(const uint8_t* rasterLine) {
  TLineCoding coding;
  coding.pageWidth = pageWidth;
  coding.leftMargin = int(std::min<uint32_t>(leftMargin, uint32_t(pageWidth)));
  coding.doubleWidth = doubleWidth;
  return qvx::codeRasterLine(rasterLine, coding, lineBuffer.data());
}

std::unique_ptr<TConverterEngine> createConverterEngine(TFaxInputDocumentType type) {
  auto engine = std::make_unique<TConverterEngine>();
  switch (type) {
    case idTiff: engine->reader = makeTiffReader(); engine->defaultExtension = "TIF"; break;
    case idPcx: engine->reader = makePcxReader(); engine->defaultExtension = "PCX"; break;
    case idDcx: engine->reader = makeDcxReader(); engine->defaultExtension = "DCX"; break;
    case idBmp: engine->reader = makeBmpReader(); engine->defaultExtension = "BMP"; break;
    case idImage: engine->reader = makeImageReader(); engine->defaultExtension = "PNG"; break;
    case idPdf: engine->reader = makePdfReader(); engine->defaultExtension = "PDF"; break;
    case idUser: break;
    case idText:
    case idTextEx:
    case idNone:
    case idBitmap: return nullptr;
  }
  return engine;
}

namespace {

std::string withDefaultExtension(const std::string& name, const std::string& ext) {
  if (name.empty() || ext.empty() || std::filesystem::path(name).has_extension()) return name;
  return name + "." + ext;
}

// An input name without an extension gets the default one, unless a file of
// that very name exists (scans and downloads often have no extension).
std::string inputName(const std::string& name, const std::string& ext) {
  std::error_code ec;
  if (!name.empty() && std::filesystem::is_regular_file(name, ec)) return name;
  return withDefaultExtension(name, ext);
}

std::string outputName(const std::string& inName, const std::string& outName) {
  if (outName.empty()) return std::filesystem::path(inName).replace_extension("APF").string();
  return withDefaultExtension(outName, "APF");
}

class Conversion {
 public:
  explicit Conversion(TConverterEngine& e) : e_(e) {}

  int run(const std::string& in, const std::string& out) {
    e_.currentPage = e_.currentLine = e_.lastPageStarted = 0;
    e_.bytesRead = e_.bytesToRead = 0;
    const std::string inName = inputName(in, e_.defaultExtension);
    if (inName.empty()) return ecFileNotFound;
    if (!e_.reader) return ecBadArgument;
    const std::string outName = outputName(inName, out);
    if (int rc = checkNotSameFile(inName, outName)) return rc;
    if (int rc = e_.output.create(outName)) return rc;
    int rc = report(csStart);
    bool opened = false;
    if (rc == 0) {
      rc = e_.reader->open(e_, inName);
      opened = rc == 0;
    }
    if (rc == 0) rc = pages();
    if (opened) {
      report(csEnd);  // the work is done: an abort asked for now changes nothing
      e_.reader->close(e_);
    }
    if (rc == 0) {
      e_.output.setSenderId(e_.stationId);
      rc = e_.output.finish();
    }
    if (rc != 0) e_.output.abort();
    return rc;
  }

 private:
  int report(TCvtStatusKind kind) { return e_.status && e_.status(kind, e_) ? ecConvertAbort : 0; }

  int yieldNow() { return e_.yield ? e_.yield() : 0; }

  // The page header goes out just before the page's first record.
  int beginPageOnce() {
    if (e_.lastPageStarted == e_.currentPage) return 0;
    e_.lastPageStarted = e_.currentPage;
    const uint16_t flags = pfLengthWords | (e_.highRes ? pfHighRes : 0) | (e_.pageWidth == kWideWidth ? pfWide : 0);
    return e_.output.beginPage(flags);
  }

  int record(const uint8_t* coded, size_t length) {
    if (int rc = beginPageOnce()) return rc;
    return e_.output.writeLineRecord(coded, length);
  }

  int pages() {
    std::vector<uint8_t> white(kRasterBufferSize, 0);
    bool morePages = true;
    while (morePages) {
      e_.currentPage++;
      e_.currentLine = 0;
      for (uint32_t i = 0; i < e_.topMargin; ++i) {
        const size_t n = e_.codeRasterLine(white.data());
        if (int rc = record(e_.lineBuffer.data(), n)) return rc;
      }
      for (;;) {
        std::fill(e_.raster.begin(), e_.raster.end(), 0);
        int length = 0;
        bool endOfPage = false;
        if (int rc = e_.reader->readLine(e_, length, endOfPage, morePages)) return rc;
        e_.currentLine++;
        if (int rc = report(csLine)) return rc;
        if (endOfPage) break;
        if (!(e_.halfHeight && e_.currentLine % 2 == 0)) {
          const size_t n = e_.codeRasterLine(e_.raster.data());
          if (int rc = record(e_.lineBuffer.data(), n)) return rc;
        }
        if ((e_.options & coYieldOften) && (e_.options & coYield) && e_.currentLine % 16 == 0)
          if (int rc = yieldNow()) return rc;
      }
      uint8_t pageEnd[16];
      if (int rc = record(pageEnd, buildPageEndCodes(pageEnd))) return rc;
      if (int rc = e_.output.endPage()) return rc;
      if (e_.options & coYield)
        if (int rc = yieldNow()) return rc;
    }
    return 0;
  }

  TConverterEngine& e_;
};

}  // namespace

int runConversion(TConverterEngine& engine, const std::string& inName, const std::string& outName) {
  return Conversion(engine).run(inName, outName);
}

}  // namespace qvx
