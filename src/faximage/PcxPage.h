#pragma once
// One PCX image (header and run-length data) inside a file held in memory:
// shared by the PCX reader and the DCX reader, which reads one per page.
#include <cstdint>
#include <vector>

#include "faximage/ConverterEngine.h"

namespace qvx {

class TPcxPage {
 public:
  // Checks the 128-byte header at `start`; the image data runs to `end`.
  // Sets the engine's layout decisions for the image width.
  int open(TConverterEngine& engine, const std::vector<uint8_t>& file, size_t start, size_t end);
  // Decodes the next line into the raster; false when the data is used up.
  bool readLine(TConverterEngine& engine, int& length);

 private:
  const std::vector<uint8_t>* file_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  int width_ = 0, bytesPerLine_ = 0;
  int pendingCount_ = 0;  // a run that went on past the end of the last line
  uint8_t pendingValue_ = 0;
};

}  // namespace qvx
