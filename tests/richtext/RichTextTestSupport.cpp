/*
 * Encodes a solid grey RGB image of a given size as PNG bytes in memory, for the picture tests.
 */
#include "RichTextTestSupport.h"

#include <QBuffer>
#include <QImage>

namespace qvx::test {

QByteArray greyPng(int width, int height, int grey) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(grey, grey, grey));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

}  // namespace qvx::test
