#pragma once
// The converter engine: one per conversion. It reads the input through a
// reader (open, read line, close), codes each raster line and writes the
// APF file. Operations return 0 or a negative error code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "faximage/ApfWriter.h"
#include "faximage/T4Encoder.h"

namespace qvx {

// Option bits (TFaxCvtOptions).
enum TFaxCvtOptions : uint32_t {
  coDoubleWidth = 1,   // double the width of narrow images in standard resolution
  coHalfHeight = 2,    // keep every other line of images in standard resolution
  coCenterImage = 4,   // center narrow images on the page
  coYield = 8,         // process a message after each page
  coYieldOften = 16,   // ... and after every 16th line
};
constexpr uint32_t kAllCvtOptions = 31;

// idImage: PNG, JPEG, PBM/PGM/PPM and other formats Qt's image readers
// know; idPdf: PDF documents.
enum TFaxInputDocumentType { idNone, idText, idTextEx, idTiff, idPcx, idDcx, idBmp, idBitmap, idUser, idImage, idPdf };

enum TCvtStatusKind { csStart, csLine, csEnd };

constexpr size_t kRasterBufferSize = 4096;

struct TConverterEngine;

// An input reader. readLine fills the engine's raster buffer (zeroed before
// each call) with one raster line and reports its byte length, end of page
// and, at the end of a page, whether more pages follow.
class TInputReader {
 public:
  virtual ~TInputReader() = default;
  virtual int open(TConverterEngine& engine, const std::string& fileName) = 0;
  virtual int readLine(TConverterEngine& engine, int& length, bool& endOfPage, bool& morePages) = 0;
  virtual void close(TConverterEngine& engine) = 0;
};

// Progress report; returning true asks to abort the conversion.
using TCvtStatusFn = std::function<bool(TCvtStatusKind kind, const TConverterEngine& engine)>;
// Processes one pending application message; returns -1003 on the quit message.
using TCvtYieldFn = std::function<int()>;

struct TConverterEngine {
  bool highRes = false;
  bool doubleWidth = false;
  bool halfHeight = false;
  uint32_t options = 0;
  int pageWidth = 1728;
  uint32_t leftMargin = 50;
  uint32_t topMargin = 0;
  int currentPage = 0;
  int currentLine = 0;
  int lastPageStarted = 0;
  int centerOffset = 0;  // bytes the input rows are moved right
  int64_t bytesRead = 0;
  int64_t bytesToRead = 0;
  uint32_t tabSize = 4;        // text inputs
  uint32_t linesPerPage = 60;  // text inputs; 0: no limit
  std::vector<uint8_t> lineBuffer = std::vector<uint8_t>(kLineBufferSize);
  std::vector<uint8_t> raster = std::vector<uint8_t>(kRasterBufferSize + 16);
  std::unique_ptr<TInputReader> reader;
  TCvtStatusFn status;
  TCvtYieldFn yield;
  std::string defaultExtension;
  std::string stationId;
  TApfWriter output;

  // The image readers' decisions from the image width W in pixels: width
  // doubling, half height and the centering offset.
  void decideImageLayout(int64_t imageWidth);
  // Where a reader puts a row, and how many bytes of it fit.
  uint8_t* rowTarget() { return raster.data() + centerOffset; }
  int rowRoom() const { return int(kRasterBufferSize) - centerOffset; }

  // Codes one raster line into lineBuffer; returns the record length.
  size_t codeRasterLine(const uint8_t* rasterLine);
};

// A fresh engine with the reader for an image input type and its default
// extension. idUser gets no reader here (the component supplies it); the
// text engines come from TextReader.h; idNone and idBitmap give null.
std::unique_ptr<TConverterEngine> createConverterEngine(TFaxInputDocumentType type);

// The whole conversion from `inName` to `outName` (empty: the input's name
// with ".APF"). The output file is deleted on any failure.
int runConversion(TConverterEngine& engine, const std::string& inName, const std::string& outName);

}  // namespace qvx
