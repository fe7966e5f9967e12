#pragma once
// Writing a page bitmap (rows 1 = black) as an image file. Each writer goes
// through the 4096-byte buffered writer and deletes its output on failure.
#include <cstdint>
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

// The PCX header and data of an image, appended to `out` (shared by PCX and DCX).
int writePcxImage(TBufferedWriter& out, const TMonoBitmap& image);

}  // namespace qvx
