#pragma once
// Writing page bitmaps (rows 1 = black) as image files. Every writer goes
// through the buffered writer: the output is put in place only when
// complete, and a failure leaves the named file as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "faximage/BufferedWriter.h"
#include "faximage/MonoBitmap.h"

namespace qvx {

// PCX: 128-byte header and run-length coded rows, stored 1 = white.
int writePcxFile(const std::string& fileName, const TMonoBitmap& image);
// DCX: the magic number, a 1024-entry page table and the page as PCX.
int writeDcxFile(const std::string& fileName, const TMonoBitmap& image);
// BMP: 1 bit per pixel, bottom-up rows, colour 0 black and 1 white; fails
// with -8054 for 32768 lines or more.
int writeBmpFile(const std::string& fileName, const TMonoBitmap& image);

// PNG: a 1-bit image, white and black.
int writePngFile(const std::string& fileName, const TMonoBitmap& image);

// The PCX header and data of an image, appended to `out` (shared by PCX and DCX).
int writePcxImage(TBufferedWriter& out, const TMonoBitmap& image);

// A file of several fax pages, written page by page and put in place by
// finish(); until then, and after any failure, the named file is untouched.
class TFaxDocumentWriter {
 public:
  virtual ~TFaxDocumentWriter() = default;
  virtual int create(const std::string& fileName, int pageCount) = 0;
  // One page at its full line width (1 = black); its APF page flags give
  // its resolution.
  virtual int addPage(const TMonoBitmap& page, uint16_t flags) = 0;
  virtual int finish() = 0;
};
// TIFF Class F: each page CCITT Group 3 one-dimensional with EOLs and fill
// bits, 204 dots per inch across and 98 or 196 down, fill order least
// significant bit first, numbered.
std::unique_ptr<TFaxDocumentWriter> makeTiffClassFWriter();
// PDF: each page the fax's paper size (its pixels at 204 dots per inch
// across and 98 or 196 down) filled by its image. Needs a QGuiApplication.
std::unique_ptr<TFaxDocumentWriter> makePdfWriter();

}  // namespace qvx
