#pragma once
// Painting a document page by page into a monochrome page bitmap, as the
// fax renderer needs: text black and crisp (drawn without antialiasing, in
// black whatever its colour), pictures dithered, lines never split across
// pages (only a picture taller than a page goes on on the next), and a
// paragraph with the page-break mark starting a new page.
#include <QImage>
#include <QRect>
#include <memory>

class QTextDocument;

namespace qvx {

class TPagePainter {
 public:
  // `document` must outlive the painter; call invalidate() after changing it.
  explicit TPagePainter(const QTextDocument& document, int dotsPerInch = 200);
  ~TPagePainter();
  TPagePainter(const TPagePainter&) = delete;
  TPagePainter& operator=(const TPagePainter&) = delete;

  // Paints the page that holds document position `start` into `rect` of
  // `page` (QImage::Format_Mono; black pixels are set, the others left as
  // they are; black is the darker colour of the image's table), the text
  // laid out to the rectangle's width at the painter's resolution. Returns
  // the position where the next page begins, or 0 when the document ends on
  // this page. Beware: with Qt's own table (0 black, 1 white)
  // fill(Qt::white) makes a mono image black; fill(1) makes it white.
  int paintPage(QImage& page, const QRect& rect, int start);

  // The document changed: lay it out again at the next page.
  void invalidate();

 private:
  struct Layout;
  const QTextDocument& document_;
  int dotsPerInch_;
  std::unique_ptr<Layout> layout_;
};

}  // namespace qvx
