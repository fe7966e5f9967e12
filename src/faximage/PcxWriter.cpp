/*
 * Encodes a bitmap as PCX: a 128-byte header, then each row run-length coded with bytes inverted.
 * writePcxFile wraps this in a buffered writer and aborts it on any failure.
 */
#include "faximage/ImageWriters.h"

namespace qvx {

int writePcxImage(TBufferedWriter& out, const TMonoBitmap& image) {
  uint8_t header[128] = {};
  const int width = image.rowBytes;
  // The declared width is the whole stored row, rowBytes * 8 pixels, not image.width.
  const int xMax = width * 8 - 1, yMax = image.height - 1;
  header[0] = 10;  // manufacturer
  header[1] = 2;   // version
  header[2] = 1;   // run-length encoding
  header[3] = 1;   // bits per pixel
  header[8] = uint8_t(xMax);
  header[9] = uint8_t(xMax >> 8);
  header[10] = uint8_t(yMax);
  header[11] = uint8_t(yMax >> 8);
  header[65] = 1;  // planes
  header[66] = uint8_t(width);
  header[67] = uint8_t(width >> 8);
  if (int rc = out.write(header, sizeof header)) return rc;

  // In the worst case each byte also needs a count byte, hence twice the row.
  std::vector<uint8_t> coded(size_t(width) * 2 + 2);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.row(y);
    size_t n = 0;
    for (int x = 0; x < width;) {
      const uint8_t value = uint8_t(~row[x]);  // PCX stores 1 for white
      int run = 1;
      while (x + run < width && run < 63 && uint8_t(~row[x + run]) == value) ++run;
      // Runs stop at 63, so the count byte is at most 0xFF. A lone value of 0xC0 or more still
      // gets a count of 1, since it would otherwise read as a count. Three 0x00 raster bytes
      // become C3 FF.
      if (run > 1 || value >= 0xC0) coded[n++] = uint8_t(0xC0 + run);
      coded[n++] = value;
      x += run;
    }
    if (int rc = out.write(coded.data(), n)) return rc;
  }
  return 0;
}

int writePcxFile(const std::string& fileName, const TMonoBitmap& image) {
  TBufferedWriter out;
  if (int rc = out.create(fileName)) return rc;
  if (int rc = writePcxImage(out, image)) {
    out.abort();
    return rc;
  }
  return out.close();
}

}  // namespace qvx
