// Painted pages are readable: tesseract reads back the words of a
// two-page letter painted into fax page bitmaps.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <iostream>
#include <map>

#include "RichTextTestSupport.h"

namespace qvx::test {
namespace {

// Repeated three times and followed by kSecondPage, these paragraphs must fill exactly two pages
// at the font and spacing set below.
const char* const kLetter[] = {
    "Dear Ms Whitfield,",
    "Thank you for your letter of the fourth of March and for the samples of cotton fabric you sent with it. "
    "Our buyers have examined them carefully and we are pleased to tell you that the quality meets our "
    "requirements for the coming season.",
    "We would like to place a trial order for four hundred metres of the striped pattern and six hundred "
    "metres of the plain blue cloth, provided that you can deliver the goods before the end of next month. "
    "Please confirm your prices, the terms of payment and the earliest date of shipment.",
    "If the first consignment sells as well as we expect, we shall be glad to send you regular orders of a "
    "similar size. Our customers value good workmanship and prompt delivery above everything else, and we "
    "believe that your company can offer both.",
    "We should also be grateful for your latest catalogue and a price list for larger quantities, since several "
    "of our branches have asked whether the same materials could be supplied in other colours.",
};

const char* const kSecondPage[] = {
    "Regarding the question of packing, we must ask you to wrap each roll separately in strong waterproof "
    "paper and to mark every case clearly with our name, the order number and the gross weight.",
    "Insurance should be arranged by you for the full invoice value plus ten percent, and the documents "
    "should be sent to our bank together with your draft at sixty days after sight.",
    "We look forward to hearing from you soon and hope that this order will be the beginning of a long and "
    "pleasant business relationship between our two companies.",
    "Yours sincerely,",
    "Robert Hastings, Purchasing Manager",
};

// Lower-cases the text and splits it on every run of characters outside a–z. Punctuation, digits
// and line breaks therefore only separate words, so OCR layout differences don't matter.
QStringList words(const QString& text) {
  return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts);
}

TEST(PageReadability, TesseractReadsTheWordsOfATwoPageLetter) {
  ensureGuiApp();
  TFaxRichDocument doc;
  QTextCursor cursor(doc.document());
  // 11-point DejaVu Serif with 240 twips (a sixth of an inch) after each paragraph.
  TWritingAttributes font{"DejaVu Serif", 11, false, false, false};
  TParagraphAttributes spacing;
  spacing.spaceAfter = 240;
  doc.setWritingAttributes(cursor, font);
  QString expected;
  bool first = true;
  auto paragraph = [&](const char* text) {
    // A new block starts before every paragraph but the first, so the document has no empty first
    // paragraph.
    if (!first) cursor.insertBlock();
    first = false;
    doc.setParagraphAttributes(cursor, spacing);
    cursor.insertText(QString::fromUtf8(text), charFormat(font));
    expected += QString::fromUtf8(text) + QLatin1Char(' ');
  };
  // The first page's paragraphs three times over, then the closing ones.
  for (int round = 0; round < 3; ++round)
    for (const char* text : kLetter) paragraph(text);
  for (const char* text : kSecondPage) paragraph(text);

  QTemporaryDir dir;
  QString read;
  int start = 0;
  int pages = 0;
  do {
    // A fax page bitmap with index 0 white and 1 black, filled white. It is painted inside a
    // 49-pixel margin, from the start position paintPage returned for the previous page.
    QImage page(1664, 2156, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    start = doc.paintPage(page, QRect(49, 49, 1566, 2058), start);
    const QString png = dir.filePath(QStringLiteral("page%1.png").arg(++pages));
    ASSERT_TRUE(page.save(png));
    // The thread limit makes tesseract run single-threaded, --dpi 200 gives it the page
    // resolution, and "stdout" makes it print the text instead of writing a file.
    const ProgramRun ocr = runProgram("OMP_THREAD_LIMIT=1 tesseract --dpi 200 " + png.toStdString() + " stdout");
    ASSERT_EQ(ocr.status, 0) << ocr.output;
    read += QString::fromStdString(ocr.output) + QLatin1Char(' ');
  } while (start > 0 && pages < 5);
  ASSERT_EQ(pages, 2);

  std::map<QString, int> seen;
  for (const QString& w : words(read)) ++seen[w];
  const QStringList wanted = words(expected);
  int found = 0;
  // Each read occurrence can match one wanted word only. If "the" is wanted 40 times and read 38
  // times, it adds 38. A word never read gets a count of 0, which then goes negative.
  for (const QString& w : wanted)
    if (seen[w]-- > 0) ++found;
  // At least 98% of the letter's words must be read back.
  EXPECT_GE(found, 0.98 * wanted.size()) << found << " of " << wanted.size() << " words read:\n"
                                         << read.toStdString();
  std::cout << "tesseract read " << found << " of " << wanted.size() << " words\n";
}

}  // namespace
}  // namespace qvx::test
