/*
 * Guesses an input document's type from its first bytes, trying fixed magic numbers first, then
 * Qt's image format probe, then a PNM check, and lastly a text heuristic. A file is judged by its
 * first 4096 bytes at most.
 */
#include "faximage/InputType.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>
#include <fstream>

namespace qvx {
namespace {

bool startsWith(const uint8_t* head, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(head, magic, length) == 0;
}

// Text: no NUL bytes and few other control characters in the first block.
bool looksLikeText(const uint8_t* head, size_t size) {
  size_t control = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = head[i];
    if (c == 0) return false;
    if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) ++control;
  }
  // At most one control byte in 20 is allowed: 4096 bytes allow 204 (4080), not 205 (4100). Size 0
  // passes.
  return control * 20 <= size;
}

}  // namespace

TFaxInputDocumentType detectInputType(const uint8_t* head, size_t size) {
  if (startsWith(head, size, "II*\0", 4) || startsWith(head, size, "MM\0*", 4)) return idTiff;
  if (startsWith(head, size, "\xB1\x68\xDE\x3A", 4)) return idDcx;
  // PCX needs manufacturer 10, version up to 5 and run-length encoding 1, with the whole 128-byte
  // header present.
  if (size >= 128 && head[0] == 10 && head[1] <= 5 && head[2] == 1) return idPcx;
  if (startsWith(head, size, "BM", 2) && size >= 26) return idBmp;
  if (startsWith(head, size, "%PDF-", 5)) return idPdf;
  // An APF file is mapped to idNone before the image and text probes get to see it.
  if (startsWith(head, size, "APF10\x1A", 6)) return idNone;  // already a fax
  QByteArray bytes(reinterpret_cast<const char*>(head), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  if (!QImageReader::imageFormat(&buffer).isEmpty()) return idImage;
  if (size >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return idImage;  // PBM, PGM, PPM
  return looksLikeText(head, size) ? idText : idNone;
}

TFaxInputDocumentType detectInputTypeOfFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return idNone;
  uint8_t head[4096];
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return detectInputType(head, size_t(in.gcount()));
}

}  // namespace qvx
