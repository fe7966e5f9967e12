// The readers of the formats Linux users fax from, each checked against an
// independent program: CCITT TIFFs made by libtiff's tiffcp and read back
// through libtiff, images saved by Qt, and a PDF made by LibreOffice whose
// fax pages tesseract reads back.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "support/TiffFax.h"
#include "faximage/ApfReader.h"
#include "faximage/InputType.h"
#include "faximage/QvxFaxConverter.h"

namespace qvx::test {
namespace {

// Converts `input` as the given type at the given resolution and returns the name the converter
// leaves in OutFileName. The tests then read that file as an APF file.
std::string convert(TFaxInputDocumentType type, const std::filesystem::path& input, TFaxResolution res = frNormal) {
  TQvxFaxConverter c;
  c.InputDocumentType = type;
  c.Resolution = res;
  c.SetDocumentFile(input.string());
  c.ConvertDocument();
  return c.OutFileName;
}

int run(const std::string& command) {
  // Output is discarded. The result is the command's exit code, or -1 if the shell did not exit
  // normally.
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Page `page` of an APF file decoded by libtiff: its coded data as the strip
// of a Group 3 TIFF.
std::vector<Line> libtiffDecode(const std::string& apf, int page, const std::filesystem::path& scratch) {
  TApfReader reader;
  TApfPageData data;
  // If the file cannot be opened or the page cannot be read, an empty vector is returned, and that
  // fails the caller's size check.
  if (reader.open(apf) != 0 || reader.readPageData(page, data) != 0) return {};
  // The converter's own decoder supplies only the row count, which becomes the image length of the
  // check TIFF.
  const auto lines = decodeLines(apf, page);
  const std::string name = (scratch / "check.tif").string();
  TIFF* out = TIFFOpen(name.c_str(), "w");
  // The page's coded bytes are written unchanged as the single strip of a 1728-pixel-wide Group 3
  // TIFF, so libtiff decodes them independently. This is why each row buffer is 216 bytes.
  setGroup3FaxFields(out, 1728, uint32_t(lines.size()), GROUP3OPT_FILLBITS);
  TIFFWriteRawStrip(out, 0, data.bytes.data(), tmsize_t(data.bytes.size()));
  TIFFClose(out);
  std::vector<Line> rows;
  TIFF* in = TIFFOpen(name.c_str(), "r");
  Line row(216);
  for (uint32_t y = 0; y < lines.size(); ++y)
    if (TIFFReadScanline(in, row.data(), y, 0) == 1) rows.push_back(row);
  TIFFClose(in);
  return rows;
}

// A multi-page bilevel TIFF as libtiff writes it uncompressed.
void writeTiff(const std::string& name, const std::vector<std::vector<Line>>& pages, const std::vector<int>& widths) {
  // Each page becomes its own directory with its own width. MINISWHITE makes 1 bits black,
  // matching the Line convention.
  TIFF* tif = TIFFOpen(name.c_str(), "w");
  for (size_t p = 0; p < pages.size(); ++p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(widths[p]));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(pages[p].size()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (size_t y = 0; y < pages[p].size(); ++y) {
      // TIFFWriteScanline takes a non-const buffer, so each row is copied rather than passed
      // straight from the const page.
      Line row = pages[p][y];
      TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

// Builds the line the converter is expected to output at full width (1728 pixels): the first
// `width` pixels of `row` are shifted right to start at column `at`, and any pixel that would land
// at column 1728 or beyond is dropped. For example, a full-width row placed at 50 loses its last
// 50 columns.
Line placed(const Line& row, int width, int at) {
  Line out = blankLine();
  for (int x = 0; x < width && at + x < 1728; ++x)
    if (pixel(row, x)) setPixels(out, at + x, 1);
  return out;
}

TEST(InputReaders, CcittTiffPagesFromTiffcpDecodeThroughLibtiffToTheSamePixels) {
  TempHome home;
  // Three pages: full width, a narrow one the converter centres, a short one.
  const std::vector<int> widths = {1728, 1000, 1600};
  // The centring offset is half the spare width, rounded down to whole bytes. For 1000 pixels:
  // (1728 - 1000) / 16 = 45 bytes, which is 360 pixels. For 1600 pixels: 128 / 16 = 8 bytes. The
  // full-width page gets no offset.
  const std::vector<int> placedAt = {50, 50 + 8 * 45, 50 + 8 * 8};  // margin plus the centring offset
  std::vector<std::vector<Line>> pages;
  for (size_t p = 0; p < widths.size(); ++p) {
    std::vector<Line> rows;
    // Pages are 120, 90 and 60 rows long, and every row has its own seed.
    for (int y = 0; y < 120 - 30 * int(p); ++y) {
      Line r = randomLine(uint32_t(100 * p + size_t(y)), (widths[p] + 7) / 8 * 8, 4);
      // Clears any bits past the page width in the last byte, so the expected rows hold only
      // pixels that lie inside the image.
      for (int x = widths[p]; x < int(r.size()) * 8; ++x) r[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
      rows.push_back(r);
    }
    pages.push_back(rows);
  }
  const std::string plain = (home.path() / "plain.tif").string();
  writeTiff(plain, pages, widths);
  // The same plain TIFF is recoded three ways by tiffcp. Whatever the input coding, the
  // converter's output must decode through libtiff to the same pixels.
  for (const char* compression : {"g4", "g3:1d", "g3:2d"}) {
    const auto coded = home.path() / "coded.tif";
    // The coded.tif path is reused on each pass, so tiffcp overwrites the previous coding.
    ASSERT_EQ(run("tiffcp -c " + std::string(compression) + " " + plain + " " + coded.string()), 0) << "tiffcp";
    const std::string apf = convert(idTiff, coded);
    TApfFileHeader header;
    ASSERT_EQ(readFaxHeader(apf, header), 0);
    ASSERT_EQ(header.pageCount, 3) << compression;
    for (int p = 1; p <= 3; ++p) {
      const auto& rows = pages[size_t(p - 1)];
      // Pages are numbered from 1. If libtiff fails to read a row, that row is skipped, and the
      // size check below catches it.
      const auto got = libtiffDecode(apf, p, home.path());
      ASSERT_EQ(got.size(), rows.size()) << compression << " page " << p;
      for (size_t y = 0; y < rows.size(); ++y)
        ASSERT_EQ(got[y], placed(rows[y], widths[size_t(p - 1)], placedAt[size_t(p - 1)]))
            << compression << " page " << p << " row " << y;
    }
  }
}

// Qt's image formats are dithered exactly as a 24-bit BMP of the same pixels;
// a PBM's black pixels are copied.
TEST(InputReaders, QtImagesAreDitheredAsBmpsAre) {
  TempHome home;
  // Channel patterns with periods of 15, 17 and 19 give a varied colour image, so the dithering
  // has real work to do.
  QImage gray(90, 40, QImage::Format_RGB32);
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x) gray.setPixel(x, y, qRgb(7 * (x % 15), 6 * (y % 17), 5 * ((x + y) % 19)));
  ASSERT_TRUE(gray.save(QString::fromStdString((home.path() / "ref.bmp").string()), "BMP"));
  // The BMP conversion is the reference. At high resolution, each of the 40 image rows gives one
  // fax line.
  const auto expected = decodeLines(convert(idBmp, home.path() / "ref.bmp", frHigh), 1);
  ASSERT_EQ(expected.size(), 40u);
  // A line of 216 zero bytes is all white. Row 3 must hold some black, or matching the reference
  // would prove nothing.
  ASSERT_NE(std::count(expected[3].begin(), expected[3].end(), 0), 216);
  for (const char* format : {"png", "ppm"}) {
    const auto file = home.path() / (std::string("img.") + format);
    ASSERT_TRUE(gray.save(QString::fromStdString(file.string()), format));
    // The type is detected from the file content, and both PNG and PPM must come out as idImage.
    EXPECT_EQ(detectInputTypeOfFile(file.string()), idImage) << format;
    EXPECT_EQ(decodeLines(convert(idImage, file, frHigh), 1), expected) << format;
  }
  // A transparent PNG lies on white paper.
  QImage clear(90, 40, QImage::Format_ARGB32);
  // The colour is black but fully transparent. Every decoded line must be all white, which shows
  // transparency is composited onto white rather than read as black.
  clear.fill(qRgba(0, 0, 0, 0));
  ASSERT_TRUE(clear.save(QString::fromStdString((home.path() / "clear.png").string()), "PNG"));
  for (const Line& l : decodeLines(convert(idImage, home.path() / "clear.png", frHigh), 1))
    EXPECT_EQ(std::count(l.begin(), l.end(), 0), 216);

  std::vector<Line> rows;
  // In a one-bit image, index 0 is white (so fill(0) blanks it) and index 1 is black.
  QImage mono(100, 8, QImage::Format_Mono);
  mono.fill(0);
  mono.setColor(0, qRgb(255, 255, 255));
  mono.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < 8; ++y) {
    // Each row is 104 pixels, the whole bytes covering the 100-pixel image. Its pixels are copied
    // into the image as colour indices.
    rows.push_back(randomLine(uint32_t(y + 5), 104, 5));
    for (int x = 0; x < 100; ++x) mono.setPixel(x, y, pixel(rows.back(), x) ? 1 : 0);
  }
  ASSERT_TRUE(mono.save(QString::fromStdString((home.path() / "m.pbm").string()), "PBM"));
  const auto lines = decodeLines(convert(idImage, home.path() / "m.pbm", frHigh), 1);
  ASSERT_EQ(lines.size(), 8u);
  // A 100-pixel image is centred: (1728 - 100) / 16 = 101 bytes, which is 808 pixels, plus the
  // margin of 50, so the image starts at column 858.
  for (size_t y = 0; y < 8; ++y) EXPECT_EQ(lines[y], placed(rows[y], 100, 50 + 8 * ((1728 - 100) / 16)));
}

TEST(InputReaders, ContentTellsTheType) {
  struct Case {
    std::string head;
    TFaxInputDocumentType type;
  } cases[] = {
      {std::string("II*\0", 4), idTiff},         {std::string("MM\0*", 4), idTiff},
      {"%PDF-1.7\n", idPdf},                     {"BM" + std::string(40, '\0'), idBmp},
      {std::string("\xB1\x68\xDE\x3A", 4), idDcx}, {std::string("\x0A\x05\x01\x01") + std::string(124, '\0'), idPcx},
      {"\x89PNG\r\n\x1A\n" + std::string(30, '\0'), idImage}, {"P4\n8 1\n\xAA", idImage},
      {std::string("\xFF\xD8\xFF\xE0", 4) + std::string(30, '\0'), idImage},
      {"Dear Sir,\r\n\tthank you.\f", idText},    {"", idText},
      {std::string("APF10\x1A", 6) + std::string(58, '\0'), idNone}, {std::string("\x01\x02\x03\0\0\x7F", 6), idNone},
  };
  // Detection works only from the leading bytes. Plain text and an empty head count as text; an
  // APF file and unrecognised binary give idNone.
  for (const Case& c : cases)
    EXPECT_EQ(detectInputType(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.type) << c.head;
}

// Words of a text, lower case, letters only.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  // The appended space ends the last word, so it is pushed like the others.
  for (char ch : text + " ") {
    // The cast to unsigned char keeps isalpha and tolower defined for bytes above 127.
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      w.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

// Longest common subsequence of two word lists: the words read right, in order.
size_t wordsInOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Only two rows of the dynamic-programming table are kept: prev for a[0..i-2] and cur for
  // a[0..i-1]. cur[0] stays 0 throughout.
  std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    // After the swap, prev holds the finished row. The old row in cur is overwritten for every j
    // from 1 upwards.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// A three-page document from LibreOffice becomes three fax pages whose text
// tesseract reads back; at standard resolution the pages are half as long.
TEST(InputReaders, PdfPagesAreReadBackByTesseract) {
  TempHome home;
  const char* vocabulary[] = {"quick", "brown", "fox", "jumps", "over", "lazy", "dog", "seven", "bright",
                              "engineers", "carefully", "measure", "signals", "from", "distant", "modems",
                              "across", "winter", "fields", "paper", "number", "letter", "station", "morning"};
  // \fs24 is counted in half points, so the text is 12-point DejaVu Sans.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 ";
  std::string text;
  uint32_t seed = 7;
  // Three pages of 14 lines of 9 words gives 378 words. The same words go into the RTF and into
  // the reference text.
  for (int page = 0; page < 3; ++page) {
    if (page > 0) rtf += "\\page ";
    for (int line = 0; line < 14; ++line) {
      for (int w = 0; w < 9; ++w) {
        // A linear congruential step. Bits 16 and up pick one of the 24 words, so the letter is
        // the same on every run.
        seed = seed * 1103515245 + 12345;
        const std::string word = vocabulary[(seed >> 16) % 24];
        rtf += word + " ";
        text += word + " ";
      }
      rtf += "\\par ";
    }
  }
  rtf += "}";
  writeFile(home.path() / "letter.rtf", rtf);
  const std::string dir = home.path().string();
  // A LibreOffice profile inside the temporary directory keeps the user's own profile untouched.
  // The PDF is written next to the RTF as letter.pdf.
  ASSERT_EQ(run("cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                "/lo --headless --convert-to pdf letter.rtf"),
            0)
      << "soffice";
  ASSERT_EQ(detectInputTypeOfFile(dir + "/letter.pdf"), idPdf);
  const std::string fine = (home.path() / "fine.APF").string();
  // The high-resolution result is copied to its own name before the standard conversion runs, so
  // both files are available for the comparison below.
  std::filesystem::copy_file(convert(idPdf, home.path() / "letter.pdf", frHigh), fine);
  const std::string standard = convert(idPdf, home.path() / "letter.pdf", frNormal);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(fine, header), 0);
  ASSERT_EQ(header.pageCount, 3);
  std::string read;
  for (int page = 1; page <= 3; ++page) {
    const auto lines = decodeLines(fine, page);
    ASSERT_GT(lines.size(), 2000u);  // a letter or A4 page at the fax resolution
    // At standard resolution each page must have half as many lines, to within one line.
    EXPECT_NEAR(double(decodeLines(standard, page).size()), double(lines.size()) / 2, 1.0);
    // Black pixels become 0 and white ones 255 in an 8-bit grey image for tesseract.
    QImage image(1728, int(lines.size()), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < 1728; ++x) row[x] = pixel(lines[size_t(y)], x) ? 0 : 255;
    }
    const std::string png = dir + "/page.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    // Every page overwrites page.png and page.txt, so the text is collected right after each run.
    ASSERT_EQ(run("tesseract " + png + " " + dir + "/page"), 0) << "tesseract";
    read += readFile(dir + "/page.txt") + " ";
  }
  const auto want = words(text), got = words(read);
  const size_t right = wordsInOrder(want, got);
  // At least 98% of the words must be read in order. For 378 words, that means at least 371.
  EXPECT_GE(double(right), 0.98 * double(want.size())) << right << " of " << want.size() << ": " << read;
}

}  // namespace
}  // namespace qvx::test
