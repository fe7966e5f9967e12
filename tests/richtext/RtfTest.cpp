// The RTF reader on what word processors write, on damaged texts, and
// load/save rounds through the writer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <string_view>
#include <QUrl>

#include "RichTextTestSupport.h"
#include "richtext/MergeFields.h"
#include "richtext/Rtf.h"

namespace qvx::test {
namespace {

using namespace std::literals;

// A named RTF sample and the exact plain text the reader must make of it.
struct TextCase {
  const char* what;
  std::string_view rtf;
  const char16_t* text;
};

const TextCase kTextCases[] = {
    {"document code page", R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fswiss Arial;}}\f0 Za\'bf\'f3\'b3\'e6 g\'ea\'9cl\'b9})"sv,
     u"Zażółć gęślą"},
    {"font character sets", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset161 Arial Greek;}{\f2\fcharset204 Arial Cyr;}}\f1 \'e1\'e2 {\f2 \'e4\'e0}})"sv,
     u"αβ да"},
    {"double-byte code page", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0\'82\'a2})"sv, u"あい"},
    {"unicode with fallback", R"({\rtf1\ansi\uc1 5 \u8364\'80, \uc2\u946\'e2\'e2 x, \uc0\u947 y})"sv, u"5 €, β x, γy"},
    {"fallback ends with the group", R"({\rtf1\ansi {\uc3\u946 a}bc})"sv, u"βbc"},
    {"surrogate pair", R"({\rtf1\ansi \u-10179?\u-8694?})"sv, u"\U0001F60A"},
    {"ignorable and unknown", R"({\rtf1\ansi {\*\unknowndest gone}{\unknownword kept} \foo12 x})"sv, u"kept x"},
    {"page furniture skipped", R"({\rtf1\ansi{\info{\title T}}{\header H}{\footer F}{\stylesheet{\s1 Heading;}}Body})"sv, u"Body"},
    {"binary data skipped", R"({\rtf1\ansi {\*\blob\bin2 }{}text})"sv, u"text"},
    {"hidden text", R"({\rtf1\ansi a{\v hidden}b})"sv, u"ab"},
    {"symbols", R"({\rtf1\ansi \{x\}\\ \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet a\~b\tab c})"sv,
     u"{x}\\ —–‘’“”•a\u00A0b\tc"},
    {"paragraphs and lines", R"({\rtf1\ansi One\par Two\line Three\par})"sv, u"One\nTwo\nThree"},
    {"an empty last paragraph", R"({\rtf1\ansi One\par\par})"sv, u"One\n"},
    {"raw bytes in the code page", "{\\rtf1\\ansi\\ansicpg1252 caf\xe9}"sv, u"café"},
    {"a field's result", R"({\rtf1\ansi see {\field{\*\fldinst HYPERLINK "http://example.org"}{\fldrslt our site}}.})"sv,
     u"see our site."},
    {"shape pictures only", R"({\rtf1\ansi {\shp{\*\shpinst{\sp{\sn name}{\sv box}}}{\shprslt fallback}}text})"sv, u"text"},
    {"text after the outer group", "{\\rtf1\\ansi end}\r\n\0garbage"sv, u"end"},
};

// Each entry of kTextCases becomes its own test, named through ValuesIn.
class RtfText : public testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsTheText) {
  const TextCase& c = GetParam();
  // The size is passed explicitly so that the NUL inside the "text after the outer group" sample
  // reaches the reader instead of ending the bytes there.
  auto doc = rtfDocument(QByteArray(c.rtf.data(), qsizetype(c.rtf.size())));
  EXPECT_EQ(doc->plainText(), QString::fromUtf16(c.text)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfText, testing::ValuesIn(kTextCases));

// An input the reader must reject, and a part of the message the error has to contain.
struct DamagedCase {
  const char* what;
  QByteArray rtf;
  const char* message;
};

// Each damaged text must throw ERtfError with the expected wording, and the document must end up
// empty rather than keep what was loaded before.
TEST(RtfReader, DamagedTextsGiveClearErrors) {
  // The deep nesting case opens 300 groups against a limit of 256; \bin99 asks for 99 bytes where
  // only a few follow; the control word has 40 letters against 32; \fs has a 12-digit number.
  const DamagedCase cases[] = {
      {"empty", "", "not an RTF text"},
      {"plain text", "Dear Sir", "not an RTF text"},
      {"cut short", R"({\rtf1\ansi {\b bold} and mo)", "ends inside a group"},
      {"bad hex escape", R"({\rtf1\ansi \'zz})", "two hex digits"},
      {"hex escape at the end", R"({\rtf1\ansi \'4)", "two hex digits"},
      {"backslash at the end", R"({\rtf1\ansi \)", "backslash at the end"},
      {"deep nesting", "{\\rtf1" + QByteArray(300, '{'), "nested deeper than 256"},
      {"long binary", R"({\rtf1\ansi {\*\x\bin99 ab}})", "\\bin longer"},
      {"long control word", "{\\rtf1\\" + QByteArray(40, 'a') + "}", "longer than 32 letters"},
      {"long number", R"({\rtf1\fs123456789012 x})", "too long"},
  };
  for (const DamagedCase& c : cases) {
    ensureGuiApp();
    TFaxRichDocument doc;
    // Loading a good text first is what lets the emptiness check at the end show that a failed
    // load clears the document.
    doc.loadRtf(R"({\rtf1 previous text})");
    try {
      doc.loadRtf(c.rtf);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ERtfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_TRUE(doc.document()->isEmpty()) << c.what;
  }
}

// A text with every attribute the reader takes.
const char kAttributes[] =
    R"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss\fcharset0 Arial;}})"
    R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
    R"(\paperw11906\paperh16838\margl1134\margr1000\margt900\margb800)"
    R"(\pard\qc\li720\ri360\fi-360\sb120\sa240\sl360\slmult1\tx1440\tqr\tx5760\plain\f1\fs28\b\i\ul\cf1 Title\par)"
    R"(\pard\qj\sl-300\pagebb\plain\f0\fs20 body {\cf2\strike blue}{\super 2}\par)"
    R"(\pard\qr\sl280\slmult0 right\page next {\field{\*\fldinst QVXMERGE 3 "[SUB\\"JECT]"}{\fldrslt {\b Offer}}}\par})";

// Checks every attribute of kAttributes. It serves both the reader and the writer, whose output
// must read back to the same values.
void expectAttributes(const QTextDocument& doc) {
  const auto b = blocks(doc);
  // The \page inside the third paragraph splits it, so the three \par paragraphs of the sample
  // become four blocks.
  ASSERT_EQ(b.size(), 4u);
  const TParagraphAttributes title = paragraphAttributes(b[0].blockFormat());
  EXPECT_EQ(title.alignment, Qt::AlignHCenter);
  EXPECT_EQ(title.leftIndent, 720);
  // The sample's \fi-360 reads back here as 360.
  EXPECT_EQ(title.firstIndent, 360);
  EXPECT_EQ(title.rightIndent, 360);
  EXPECT_EQ(title.spaceBefore, 120);
  EXPECT_EQ(title.spaceAfter, 240);
  // \sl360 with \slmult1 is a multiple, the negative \sl-300 is an exact height of 300, and \sl280
  // with \slmult0 is an at-least height.
  EXPECT_EQ(title.lineHeightRule, lhMultiple);
  EXPECT_EQ(title.lineHeight, 360);
  EXPECT_FALSE(title.pageBreak);
  const auto tabs = b[0].blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 2);
  EXPECT_EQ(unitsToTwips(tabs[0].position), 1440);
  // \tqr applies to the \tx that follows it, so only the tab at 5760 is a right tab.
  EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
  EXPECT_EQ(unitsToTwips(tabs[1].position), 5760);
  const QTextCharFormat t = fragments(b[0])[0].charFormat();
  // \fs counts half-points, so \fs28 is 14 point and \fs20 further on is 10 point.
  EXPECT_EQ(writingAttributes(t), (TWritingAttributes{"Arial", 14, true, true, true}));
  // \cf1 picks the first real colour, because the colour table opens with an empty entry.
  EXPECT_EQ(t.foreground().color(), QColor(255, 0, 0));

  const TParagraphAttributes body = paragraphAttributes(b[1].blockFormat());
  EXPECT_EQ(body.alignment, Qt::AlignJustify);
  EXPECT_EQ(body.lineHeightRule, lhExactly);
  EXPECT_EQ(body.lineHeight, 300);
  EXPECT_TRUE(body.pageBreak);
  const auto runs = fragments(b[1]);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(writingAttributes(runs[0].charFormat()), (TWritingAttributes{"Times New Roman", 10, false, false, false}));
  // \plain resets the character format and no \cf follows, so the run must not carry a foreground
  // property at all.
  EXPECT_FALSE(runs[0].charFormat().hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_EQ(runs[1].text(), "blue");
  EXPECT_EQ(runs[1].charFormat().foreground().color(), QColor(0, 0, 255));
  EXPECT_TRUE(runs[1].charFormat().fontStrikeOut());
  EXPECT_EQ(runs[2].charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

  const TParagraphAttributes right = paragraphAttributes(b[2].blockFormat());
  EXPECT_EQ(right.alignment, Qt::AlignRight);
  EXPECT_EQ(right.lineHeightRule, lhAtLeast);
  EXPECT_EQ(right.lineHeight, 280);
  EXPECT_FALSE(right.pageBreak);
  EXPECT_EQ(b[2].text(), "right");
  // \page inside a paragraph: the rest begins a new page.
  EXPECT_TRUE(paragraphAttributes(b[3].blockFormat()).pageBreak);
  EXPECT_EQ(b[3].text(), "next Offer");
  // The last run is the field's result "Offer"; the escaped quote inside the instruction's name
  // reads back as a literal quote.
  const auto field = mergeField(fragments(b[3]).back().charFormat());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->number, 3);
  EXPECT_EQ(field->name, "[SUB\"JECT]");
  EXPECT_EQ(writingAttributes(fragments(b[3]).back().charFormat()).bold, true);
  // \deftab720 sets the document's default tab distance.
  EXPECT_EQ(unitsToTwips(doc.defaultTextOption().tabStopDistance()), 720);
}

TEST(RtfReader, ReadsAttributesAndTheWriterKeepsThem) {
  auto doc = rtfDocument(kAttributes);
  expectAttributes(*doc->document());
  // The sample's margins come in the order left, right, top, bottom, while the layout lists width,
  // height, left, top, right and bottom.
  EXPECT_EQ(doc->pageLayout(), (TPageLayout{11906, 16838, 1134, 900, 1000, 800}));
  auto again = rtfDocument(doc->saveRtf());
  expectAttributes(*again->document());
  EXPECT_EQ(again->pageLayout(), doc->pageLayout());
}

// Wraps a hex-coded picture in \shppict, with a WMF alternative in \nonshppict, between the words
// "before" and "after".
QByteArray pictureRtf(const QByteArray& words, const QByteArray& data) {
  return "{\\rtf1\\ansi before{\\*\\shppict{\\pict" + words + " " + data.toHex() +
         "}}{\\nonshppict{\\pict\\wmetafile8 0102}}after}";
}

TEST(RtfReader, PngAndJpegPicturesOthersSkipped) {
  ensureGuiApp();
  const QByteArray png = greyPng(40, 20, 128);
  QImage image(30, 30, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  struct Case {
    QByteArray rtf;
    QByteArray data;  // empty: no picture
    int width, height;  // twips
  } cases[] = {
      {pictureRtf("\\picwgoal1440\\pichgoal720\\pngblip", png), png, 1440, 720},
      {pictureRtf("\\picw40\\pich20\\picscalex50\\picscaley200\\pngblip", png), png, 300, 600},
      {pictureRtf("\\jpegblip", jpeg), jpeg, 450, 450},  // size from the picture itself, 96 per inch
      {pictureRtf("\\emfblip", png), {}, 0, 0},
  };
  for (const Case& c : cases) {
    auto doc = rtfDocument(c.rtf);
    const auto runs = fragments(doc->document()->begin());
    if (c.data.isEmpty()) {
      EXPECT_EQ(doc->plainText(), "beforeafter");
      continue;
    }
    // The runs are "before", the picture and "after".
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_TRUE(runs[1].charFormat().isImageFormat());
    const QTextImageFormat f = runs[1].charFormat().toImageFormat();
    EXPECT_EQ(unitsToTwips(f.width()), c.width);
    EXPECT_EQ(unitsToTwips(f.height()), c.height);
    // The picture is stored as a document resource under the image format's name, holding the
    // unchanged PNG or JPEG bytes.
    EXPECT_EQ(doc->document()->resource(QTextDocument::ImageResource, QUrl(f.name())).toByteArray(), c.data);
    // The writer keeps the picture's own bytes.
    auto again = rtfDocument(doc->saveRtf());
    const QTextImageFormat g = fragments(again->document()->begin())[1].charFormat().toImageFormat();
    EXPECT_EQ(again->document()->resource(QTextDocument::ImageResource, QUrl(g.name())).toByteArray(), c.data);
    EXPECT_EQ(unitsToTwips(g.width()), c.width);
  }
}

// The first save may normalise the sample. After that, three more load and save rounds must each
// reproduce the first save byte for byte.
TEST(RtfWriter, LoadSaveLoadIsAFixedPoint) {
  ensureGuiApp();
  const QByteArray samples[] = {
      kAttributes,
      pictureRtf("\\picwgoal1440\\pichgoal720\\pngblip", greyPng(8, 8, 0)),
      R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fcharset238 Arial CE;}}\f0 \'bf\'f3\'b3w {\u8364?} \{\}\\ tab\tab line\line nb\~sp\par\par})",
      R"({\rtf1\ansi {\field{\*\fldinst QVXMERGE 1 "[RECIPIENT]"}{\fldrslt \u8203?}}{\field{\*\fldinst QVXMERGE 1 "[RECIPIENT]"}{\fldrslt x}}})",
      R"({\rtf1})",
      // Found by fuzzing: runs that differ from their paragraph's format, a
      // font name beyond ASCII or without letters, an unreadable picture,
      // control characters and a paragraph separator as text.
      R"({\rtf1\ansi{\fonttbl{\f0 Ar\u305?al\-;}{\f1 \'01;}}\f0\b bold {\b0 plain} {\f1 x} a{\pict\jpegblip 0102}a{\b \u1?}a\u8233?b\par})",
  };
  for (const QByteArray& sample : samples) {
    const QByteArray first = rtfDocument(sample)->saveRtf();
    QByteArray rtf = first;
    for (int round = 0; round < 3; ++round) {
      rtf = rtfDocument(rtf)->saveRtf();
      EXPECT_EQ(rtf, first) << "round " << round << " of\n" << sample.constData();
    }
  }
}

TEST(RtfWriter, TheFuzzSeedsAreFixedPoints) {
  ensureGuiApp();
  const QDir seeds(QStringLiteral(QUORVEX_SOURCE_DIR "/fuzz/corpus/rtf_reader_fuzzer"));
  const QStringList files = seeds.entryList(QDir::Files);
  // An empty or missing seed directory would let the loop below pass without testing anything.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile file(seeds.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = rtfDocument(file.readAll())->saveRtf();
    EXPECT_EQ(rtfDocument(first)->saveRtf(), first) << name.toStdString();
  }
}

}  // namespace
}  // namespace qvx::test
