/*
 * Writes one monochrome bitmap as a single-page DCX file: first a zeroed offset table, then the
 * PCX image, then the table again with its only entry set.
 */
#include "faximage/ImageWriters.h"

namespace qvx {
namespace {

constexpr uint32_t kDcxMagic = 987654321;
constexpr int kDcxTableBytes = 4 + 1024 * 4;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

int writeDcxFile(const std::string& fileName, const TMonoBitmap& image) {
  TBufferedWriter out;
  if (int rc = out.create(fileName)) return rc;
  std::vector<uint8_t> table(kDcxTableBytes, 0);
  put32(table.data(), kDcxMagic);
  int rc = out.write(table.data(), table.size());  // offsets filled in at the end
  if (rc == 0) rc = writePcxImage(out, image);
  if (rc == 0) {
    // The image starts right after the table, at byte 4100, and the zero entries after this one
    // end the reader's table there.
    put32(table.data() + 4, kDcxTableBytes);
    rc = out.seek(0);
    if (rc == 0) rc = out.write(table.data(), table.size());
  }
  if (rc != 0) {
    out.abort();
    return rc;
  }
  return out.close();
}

}  // namespace qvx
