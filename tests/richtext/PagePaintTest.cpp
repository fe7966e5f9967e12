// Painting pages into the fax page bitmap: where pages end, black text and
// dithered pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>

#include "RichTextTestSupport.h"
#include "richtext/Rtf.h"

namespace qvx::test {
namespace {

// A 49-pixel margin on each side of the 1664 × 2156 page leaves 1566 × 2058 pixels for text.
const QRect kPageRect(49, 49, 1664 - 98, 2156 - 98);

QImage pageBitmap() {
  QImage page(1664, 2156, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  return page;
}

// Goes through the colour table rather than the raw bit, so black means a dark colour whatever
// index the table gives black.
bool isBlack(const QImage& page, int x, int y) { return qGray(page.pixel(x, y)) < 128; }

// Bands of rows holding black pixels: [first, last] row of each.
std::vector<std::pair<int, int>> blackBands(const QImage& page) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < page.height(); ++y) {
    bool black = false;
    for (int x = 0; x < page.width() && !black; ++x) black = isBlack(page, x, y);
    if (!black) continue;
    // A black row directly below the current band extends it. For example, black rows 100–120,
    // then white row 121, then black row 122 make two bands.
    if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
    else bands.push_back({y, y});
  }
  return bands;
}

int blackCount(const QImage& page, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += isBlack(page, x, y);
  return n;
}

struct Painted {
  std::vector<QImage> pages;
  std::vector<int> starts;
};

Painted paintAll(TFaxRichDocument& doc, const QRect& rect = kPageRect) {
  Painted all;
  int start = 0;
  // Records the start position of each page. The loop ends when paintPage returns 0, or at 50
  // pages if it never does.
  do {
    all.starts.push_back(start);
    QImage page = pageBitmap();
    start = doc.paintPage(page, rect, start);
    all.pages.push_back(page);
  } while (start > 0 && all.pages.size() < 50);
  return all;
}

// Paragraphs of lines exactly a quarter inch (50 pixels) high.
QByteArray linesRtf(int paragraphs, int pageBreakAt = -1) {
  QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}";
  for (int i = 0; i < paragraphs; ++i)
    rtf += "\\pard\\sl-360" + QByteArray(i == pageBreakAt ? "\\pagebb" : "") + "\\plain\\f0\\fs24 Line " +
           QByteArray::number(i + 1) + " Agj\\par\n";
  return rtf + "}";
}

TEST(PagePainter, LinesAreNeverSplitAcrossPages) {
  auto doc = rtfDocument(linesRtf(50));
  // Room for 20.5 lines: each page takes 20 whole ones.
  const QRect rect(49, 49, 1566, 1025);
  const Painted all = paintAll(*doc, rect);
  ASSERT_EQ(all.pages.size(), 3u);
  const auto b = blocks(*doc->document());
  // Pages 2 and 3 start at paragraphs 21 and 41.
  EXPECT_EQ(all.starts, (std::vector<int>{0, b[20].position(), b[40].position()}));
  for (size_t p = 0; p < all.pages.size(); ++p) {
    const auto bands = blackBands(all.pages[p]);
    EXPECT_EQ(bands.size(), p < 2 ? 20u : 10u) << "page " << p;
    EXPECT_GE(bands.front().first, rect.top());
    EXPECT_LT(bands.back().second, rect.top() + 20 * 50) << "page " << p;
  }
  // A start inside a page paints that page; past the end nothing.
  QImage page = pageBitmap();
  // Starting at paragraph 26 paints the page that holds it, beginning at paragraph 21, and returns
  // the start of the next page.
  EXPECT_EQ(doc->paintPage(page, rect, b[25].position()), b[40].position());
  EXPECT_EQ(page, all.pages[1]);
  QImage none = pageBitmap();
  // A start past the last character returns 0 and leaves the bitmap white.
  EXPECT_EQ(doc->paintPage(none, rect, doc->document()->characterCount() + 5), 0);
  EXPECT_EQ(blackCount(none, none.rect()), 0);
}

TEST(PagePainter, PageBreakMarkStartsANewPage) {
  for (int mark : {2, 0}) {
    auto doc = rtfDocument(linesRtf(5, mark));
    const Painted all = paintAll(*doc);
    const auto b = blocks(*doc->document());
    // A mark on paragraph 2 splits the five lines as 2 and 3.
    if (mark == 0) {  // on the first paragraph: no empty page before it
      EXPECT_EQ(all.pages.size(), 1u);
      continue;
    }
    ASSERT_EQ(all.pages.size(), 2u);
    EXPECT_EQ(all.starts[1], b[2].position());
    EXPECT_EQ(blackBands(all.pages[0]).size(), 2u);
    EXPECT_EQ(blackBands(all.pages[1]).size(), 3u);
  }
}

TEST(PagePainter, EveryTextColourPaintsTheSameBlackGlyphs) {
  auto paintColour = [](const char* colour) {
    // \cf1 and \highlight1 use the same colour, so text and highlight differ only by what the
    // painter does with colour.
    auto doc = rtfDocument(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}{\\colortbl;") + colour +
                           "}\\f0\\fs28\\cf1\\highlight1 Crisp text, 0123456789}");
    QImage page = pageBitmap();
    EXPECT_EQ(doc->paintPage(page, kPageRect, 0), 0);
    return page;
  };
  const QImage black = paintColour("\\red0\\green0\\blue0;");
  EXPECT_GT(blackCount(black, kPageRect), 1000);
  // Every black pixel lies inside the page rectangle.
  EXPECT_EQ(blackCount(black, black.rect()), blackCount(black, kPageRect)) << "nothing outside the rectangle";
  EXPECT_EQ(paintColour("\\red200\\green0\\blue0;"), black);
  EXPECT_EQ(paintColour("\\red255\\green255\\blue200;"), black);
}

TEST(PagePainter, PicturesAreDithered) {
  struct Case {
    int grey;
    double minBlack, maxBlack;
  } cases[] = {{0, 1.0, 1.0}, {128, 0.4, 0.6}, {200, 0.15, 0.3}, {255, 0.0, 0.0}};
  for (const Case& c : cases) {
    // One inch square: 200 x 200 pixels on the page.
    auto doc = rtfDocument("{\\rtf1\\ansi {\\pict\\picwgoal1440\\pichgoal1440\\pngblip " + greyPng(50, 50, c.grey).toHex() + "}}");
    QImage page = pageBitmap();
    doc->paintPage(page, kPageRect, 0);
    const QRect picture(kPageRect.left() + 10, kPageRect.top() + 10, 180, 180);
    const double black = blackCount(page, picture) / double(picture.width() * picture.height());
    EXPECT_GE(black, c.minBlack) << "grey " << c.grey;
    EXPECT_LE(black, c.maxBlack) << "grey " << c.grey;
  }
}

TEST(PagePainter, APictureTallerThanThePageGoesOnOnTheNextPage) {
  // Twenty inches of black: from below the first line to the next page.
  auto doc = rtfDocument("{\\rtf1\\ansi before\\par {\\pict\\picwgoal1440\\pichgoal28800\\pngblip " +
                         greyPng(10, 10, 0).toHex() + "}\\par after}");
  const Painted all = paintAll(*doc);
  ASSERT_EQ(all.pages.size(), 2u);
  EXPECT_EQ(all.starts[1], blocks(*doc->document())[2].position());
  for (const QImage& page : all.pages) {
    EXPECT_EQ(blackCount(page, page.rect()), blackCount(page, kPageRect)) << "nothing outside the rectangle";
    // A 200 × 1900 block, 50 rows below the rectangle's top, is completely black on both pages.
    EXPECT_EQ(blackCount(page, QRect(kPageRect.left(), kPageRect.top() + 50, 200, 1900)), 200 * 1900);
  }
  // Rows left for page 2 are 4000 minus the picture rows on page 1, from the top of its last band
  // down to the rectangle's bottom at 2107. If the picture starts at row 120, page 1 holds 1987
  // rows, so 2013 go on page 2, rows 49 to 2061.
  const int pictureRows = 4000 - (kPageRect.height() - blackBands(all.pages[0]).back().first + kPageRect.top());
  EXPECT_EQ(blackBands(all.pages[1]).front(), std::pair(kPageRect.top(), kPageRect.top() + pictureRows - 1));
}

TEST(PagePainter, BlackIsBlackWhateverTheColourTable) {
  auto doc = rtfDocument("{\\rtf1\\ansi Some text}");
  QImage ours = pageBitmap();
  doc->paintPage(ours, kPageRect, 0);
  // Qt's own table: 0 is black and 1 white (fill(Qt::white) would give
  // black, since a one-bit fill takes Qt::color1 for 1 and all else for 0).
  QImage qts(1664, 2156, QImage::Format_Mono);
  // With Qt's default table, index 1 is white, so this bitmap starts white like the other one.
  qts.fill(1);
  doc->paintPage(qts, kPageRect, 0);
  EXPECT_GT(blackCount(ours, kPageRect), 100);
  // Both pages must look the same once converted, whichever index means black.
  EXPECT_EQ(qts.convertToFormat(QImage::Format_RGB32), ours.convertToFormat(QImage::Format_RGB32));
}

TEST(PagePainter, EmptyDocumentPaintsNothing) {
  ensureGuiApp();
  TFaxRichDocument doc;
  QImage page = pageBitmap();
  EXPECT_EQ(doc.paintPage(page, kPageRect, 0), 0);
  EXPECT_EQ(blackCount(page, page.rect()), 0);
  QImage wrong(100, 100, QImage::Format_RGB32);
  // A bitmap that is not one-bit is refused with std::invalid_argument.
  EXPECT_THROW(doc.paintPage(wrong, QRect(0, 0, 50, 50), 0), std::invalid_argument);
}

}  // namespace
}  // namespace qvx::test
