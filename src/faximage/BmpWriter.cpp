#include "faximage/FaxErrors.h"
#include "faximage/ImageWriters.h"

namespace qvx {
namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

int writeBmpFile(const std::string& fileName, const TMonoBitmap& image) {
  if (image.height >= 32768) return ecBmpTooBig;
  const int width = image.rowBytes;
  const int rowSize = (width + 3) / 4 * 4;
  uint8_t header[62] = {};
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, uint32_t(rowSize * image.height + 62));
  put32(header + 10, 62);
  put32(header + 14, 40);
  put32(header + 18, uint32_t(width * 8));
  put32(header + 22, uint32_t(image.height));
  put16(header + 26, 1);  // planes
  put16(header + 28, 1);  // bits per pixel
  // Colour table: 0 black, 1 white.
  header[58] = header[59] = header[60] = 255;

  TBufferedWriter out;
  if (int rc = out.create(fileName)) return rc;
  int rc = out.write(header, sizeof header);
  std::vector<uint8_t> row(size_t(rowSize), 0xFF);
  for (int y = image.height - 1; y >= 0 && rc == 0; --y) {
    const uint8_t* src = image.row(y);
    for (int x = 0; x < width; ++x) row[size_t(x)] = uint8_t(~src[x]);  // 1 = white
    rc = out.write(row.data(), row.size());
  }
  if (rc != 0) {
    out.abort();
    return rc;
  }
  return out.close();
}

}  // namespace qvx
