// A stored fax into one APF file: page files, joining, the emptiness rule,
// page breaks and the marker pixel, on real tables and real APF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include "faximage/ApfReader.h"
#include "faximage/UnpackerEngine.h"
#include "faxlog/FaxLogTable.h"
#include "render/FaxRender.h"
#include "render/RichTextMemo.h"
#include "richtext/FaxRichDocument.h"
#include "richtext/Rtf.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {
namespace fs = std::filesystem;

void ensureGuiApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "render_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// RTF of paragraphs; "\f" at the start of a paragraph puts a page break
// before it (the page-break mark).
std::string rtf(const std::vector<std::string>& paragraphs) {
  std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 ";
  for (const std::string& p : paragraphs) {
    if (!p.empty() && p[0] == '\f') text += "\\pagebb " + p.substr(1) + "\\par\\pard ";
    else text += p + "\\par ";
  }
  return text + "}";
}

// An outgoing record with the given cover and document RTF; the table stays
// open on it.
struct OutgoingRecord {
  explicit OutgoingRecord(const fs::path& dir, const std::string& cover, const std::string& document)
      : log(faxlog::LogTable::Outgoing, dir) {
    if (!log.open()) throw std::runtime_error(log.lastError());
    xbase::Table& t = log.table();
    t.append();
    t.setText("RECIPIENT", "Jane Doe");
    t.setMemo("RTFCOVER", cover);
    t.setMemo("RTFDOC", document);
    t.post();
  }
  faxlog::FaxLogTable log;
};

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int pageCount(const std::string& apf) {
  TApfFileHeader header;
  EXPECT_EQ(readFaxHeader(apf, header), 0);
  return header.pageCount;
}

// Page n at its full width; the converter put the 1664-pixel bitmap behind
// a 50-pixel margin.
TMonoBitmap page(const std::string& apf, int n) {
  TUnpackerEngine engine;
  TMonoBitmap image;
  uint16_t flags = 0;
  EXPECT_EQ(engine.decodeFullPage(apf, n, false, image, flags), 0);
  return image;
}

// Bands of rows holding black pixels, left of the marker column.
int textBands(const TMonoBitmap& image) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < image.height; ++y) {
    bool black = false;
    for (int x = 0; x < 1600 && !black; ++x) black = image.pixel(x, y);
    if (black && !inBand) ++bands;
    inBand = black;
  }
  return bands;
}

constexpr const char* kPageFileNames[] = {"QVXAX", "_TMP.BMP", "Eraseme.rtf"};

TEST(CreateFaxFile, CoverAndDocumentPagesJoinIntoTheFirstFile) {
  ensureGuiApp();
  TempHome home;
  OutgoingRecord record(home.path(), rtf({"Cover sheet"}),
                        rtf({"Page one", "\fPage two", "\fPage three"}));
  const TRenderedFax fax = CreateFaxFile(record.log.table(), home.path());
  EXPECT_EQ(fax.file, (home.path() / "QVX_1.APF").string());
  EXPECT_EQ(fax.pages, 4);
  EXPECT_EQ(pageCount(fax.file), 4);
  for (const std::string& name : filesIn(home.path()))
    for (const char* temporary : kPageFileNames) EXPECT_EQ(name.find(temporary), std::string::npos) << name;
  // The fax is 200 dpi pages with the marker pixel at (1659, 2151) of the
  // bitmap, behind the converter's 50-pixel margin.
  for (int n = 1; n <= 4; ++n) {
    const TMonoBitmap image = page(fax.file, n);
    EXPECT_EQ(image.height, 2156) << n;
    EXPECT_TRUE(image.pixel(50 + 1659, 2151)) << n;
    EXPECT_FALSE(image.pixel(50 + 1658, 2151)) << n;
    EXPECT_EQ(textBands(image), 1) << n;
  }
}

TEST(CreateFaxFile, AnEmptyCoverAddsNoPageAndNamesSkipTakenFiles) {
  ensureGuiApp();
  TempHome home;
  std::ofstream(home.path() / "QVX_1.APF") << "left by a failed run";
  OutgoingRecord record(home.path(), rtf({"   "}), rtf({"Only page"}));
  const TRenderedFax fax = CreateFaxFile(record.log.table(), home.path());
  EXPECT_EQ(fax.file, (home.path() / "QVX_2.APF").string());
  EXPECT_EQ(fax.pages, 1);
  EXPECT_EQ(pageCount(fax.file), 1);
}

TEST(CreateFaxFile, NothingToRenderGivesNoFile) {
  ensureGuiApp();
  TempHome home;
  OutgoingRecord record(home.path(), "", rtf({" ", ""}));
  const TRenderedFax fax = CreateFaxFile(record.log.table(), home.path());
  EXPECT_TRUE(fax.file.empty());
  EXPECT_EQ(fax.pages, 0);
  // The table's own files only.
  EXPECT_EQ(filesIn(home.path()), (std::vector<std::string>{"QVX.CDX", "QVX.DBF", "QVX.FPT"}));
}

TEST(CreateFaxFile, APageBreakMarkEndsThePageThere) {
  ensureGuiApp();
  TempHome home;
  OutgoingRecord record(home.path(), "", rtf({"First", "Second", "\fThird", "Fourth", "Fifth"}));
  const TRenderedFax fax = CreateFaxFile(record.log.table(), home.path());
  ASSERT_EQ(fax.pages, 2);
  EXPECT_EQ(textBands(page(fax.file, 1)), 2);
  EXPECT_EQ(textBands(page(fax.file, 2)), 3);
}

TEST(CreateFaxFile, DamagedRtfIsAnErrorNotAnEmptyFax) {
  ensureGuiApp();
  TempHome home;
  OutgoingRecord record(home.path(), "{\\rtf1 unterminated {\\b group", rtf({"Body"}));
  EXPECT_THROW(CreateFaxFile(record.log.table(), home.path()), ERtfError);
  for (const std::string& name : filesIn(home.path()))
    for (const char* temporary : kPageFileNames) EXPECT_EQ(name.find(temporary), std::string::npos) << name;
}

TEST(RichText, MemoRoundTripKeepsTheText) {
  ensureGuiApp();
  TempHome home;
  OutgoingRecord record(home.path(), "", "");
  TFaxRichDocument document;
  QTextCursor(document.document()).insertText(QString::fromUtf8("Grüße aus Köln"));
  xbase::Table& t = record.log.table();
  t.edit();
  SaveRichText(document, t, "RTFDOC", home.path());
  t.post();
  TFaxRichDocument again;
  ASSERT_TRUE(LoadRichText(again, t, "RTFDOC", home.path()));
  EXPECT_EQ(again.plainText(), QString::fromUtf8("Grüße aus Köln"));
  EXPECT_FALSE(fs::exists(home.path() / kRichTextTempFile));  // deleted after loading
}

struct EmptinessCase {
  const char* name;
  std::string text;
  bool empty;
};

TEST(RichText, Emptiness) {
  ensureGuiApp();
  const EmptinessCase cases[] = {
      {"no text", "", true},
      {"blank lines", "  \n\t\n   ", true},
      {"a word", "\n\n  x", false},
      {"256 blanks", std::string(256, ' '), false},
      // Text below the 201st line still counts: a fax is never rendered
      // without it.
      {"text after 210 blank lines", std::string(210, '\n') + "late", false},
  };
  for (const EmptinessCase& c : cases) {
    TFaxRichDocument document;
    QTextCursor(document.document()).insertText(QString::fromStdString(c.text));
    EXPECT_EQ(RichTextIsEmpty(document), c.empty) << c.name;
  }
  // A picture alone is content (a logo on a cover sheet).
  TFaxRichDocument logo;
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::black);
  logo.document()->addResource(QTextDocument::ImageResource, QUrl("logo.png"), picture);
  QTextImageFormat format;
  format.setName("logo.png");
  QTextCursor(logo.document()).insertImage(format);
  EXPECT_FALSE(RichTextIsEmpty(logo));
}

}  // namespace
}  // namespace qvx::test
