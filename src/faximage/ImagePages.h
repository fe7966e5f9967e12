#pragma once
// What the image and PDF readers share: pages come as Qt images, one after
// the other; their rows go into the raster as the BMP reader puts them
// (monochrome pixels copied, other pixels dithered with the BMP matrix,
// transparent pixels on white).
#include <QImage>

#include "faximage/InputReaders.h"

namespace qvx {

class TImagePagesReader : public TInputReader {
 public:
  int open(TConverterEngine& e, const std::string& fileName) override;
  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override;
  void close(TConverterEngine& e) override;

 protected:
  // Reads the file's pages from its bytes; returns the page count or a
  // negative error code.
  virtual int loadDocument(const QByteArray& bytes) = 0;
  // Page `index` (0-based) as an image, or a negative error code.
  virtual int renderPage(const TConverterEngine& e, int index, QImage& image) = 0;
  virtual void closeDocument() {}
  // Pages drawn at the fax resolution are neither doubled nor halved.
  bool atFaxResolution_ = false;
  // Fully black pixels stay black (crisp text) instead of being dithered.
  bool keepBlack_ = false;

 private:
  int startPage(TConverterEngine& e);

  QImage image_;
  bool mono_ = false;
  int pages_ = 0, page_ = 0, row_ = 0;
  int64_t fileSize_ = 0;
};

}  // namespace qvx
