// RTF interchange with LibreOffice: documents of tests/fixtures/richtext
// saved as RTF by LibreOffice are read with LibreOffice's own text and the
// expected attributes; what Quorvex writes LibreOffice reads back to the
// same text, with merge fields showing their values.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QUrl>

#include "RichTextTestSupport.h"
#include "richtext/Rtf.h"

namespace qvx::test {
namespace {

// Each name is a fixture base name. Setup converts tests/fixtures/richtext/<name>.fodt, and the
// tests rebuild the rtf/<name>.rtf and txt/<name>.txt paths from the same name.
const char* const kDocuments[] = {"letter", "pagebreak", "cover", "languages"};

class LibreOffice : public testing::Test {
 protected:
  // Runs once for the whole suite. Every fixture is converted both ways into one shared temporary
  // folder, so the tests read the results without starting soffice again.
  static void SetUpTestSuite() {
    ensureGuiApp();
    // The folder is kept on the heap in a static member so that it outlives each test;
    // TearDownTestSuite deletes it, which removes the folder.
    dir_ = new QTemporaryDir;
    const QString fixtures = QStringLiteral(QUORVEX_SOURCE_DIR "/tests/fixtures/richtext/");
    QStringList inputs;
    for (const char* name : kDocuments) inputs << fixtures + name + ".fodt";
    // The "rtf" filter gives rtf/<name>.rtf, the input the program reads. The text filter gives
    // txt/<name>.txt in UTF-8, the reference text the tests compare against.
    convert(inputs, "rtf", "rtf");
    convert(inputs, "txt:Text (encoded):UTF8", "txt");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Valid only between SetUpTestSuite and TearDownTestSuite; outside that window dir_ is null.
  static QString path(const QString& name) { return dir_->filePath(name); }

  // Converts files in one LibreOffice run (each start costs seconds), with a
  // profile of its own, into the folder `out`.
  static void convert(const QStringList& inputs, const char* filter, const QString& out) {
    // The profile folder is passed as a file URL because UserInstallation takes a URL. The filter
    // is quoted since it can hold spaces and colons. Input and output paths are not quoted, so
    // they must contain no spaces.
    std::string command = "soffice -env:UserInstallation=" + QUrl::fromLocalFile(path("profile")).toString().toStdString() +
                          " --headless --convert-to '" + filter + "' --outdir " + path(out).toStdString();
    for (const QString& input : inputs) command += " " + input.toStdString();
    const ProgramRun run = runProgram(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.output;
    for (const QString& input : inputs) {
      // The expected output name takes the filter's part before the first colon as its extension.
      // For example, "txt:Text (encoded):UTF8" with cover.fodt gives txt/cover.txt.
      const QString converted = path(out) + "/" + QFileInfo(input).completeBaseName() + "." + QString(filter).section(':', 0, 0);
      ASSERT_TRUE(QFile::exists(converted)) << converted.toStdString() << "\n" << run.output;
    }
  }

  // LibreOffice's text of a document, without its byte order mark.
  static std::string libreOfficeText(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QByteArray text = f.readAll();
    // Only the leading three bytes are removed; the rest is compared byte for byte.
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    return text.toStdString();
  }

  // Runs the qvxfax tool's rtf command with the given arguments after it.
  static ProgramRun qvxfax(const std::string& args) { return runProgram(std::string(QVXFAX_PATH) + " rtf " + args, false); }

  // Parses the RTF that soffice wrote in setup, so the attribute checks see the reader's result on
  // a foreign file.
  static std::unique_ptr<TFaxRichDocument> readConverted(const char* name) {
    QFile f(path(QStringLiteral("rtf/%1.rtf").arg(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return rtfDocument(f.readAll());
  }

  static QTemporaryDir* dir_;
};

QTemporaryDir* LibreOffice::dir_ = nullptr;

TEST_F(LibreOffice, QuorvexReadsItsRtfWithItsOwnText) {
  for (const char* name : kDocuments) {
    const ProgramRun run = qvxfax(path(QStringLiteral("rtf/%1.rtf").arg(name)).toStdString() + " --text");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, libreOfficeText(path(QStringLiteral("txt/%1.txt").arg(name)))) << name;
  }
}

TEST_F(LibreOffice, QuorvexReadsItsAttributes) {
  auto letter = readConverted("letter");
  const auto b = blocks(*letter->document());
  ASSERT_EQ(b.size(), 7u);
  // Paragraphs 0 and 4 are the headings: 16-point bold DejaVu Sans with 144 twips (a tenth of an
  // inch) before each.
  for (size_t heading : {0, 4}) {
    const TWritingAttributes h = writingAttributes(fragments(b[heading])[0].charFormat());
    EXPECT_EQ(h, (TWritingAttributes{"DejaVu Sans", 16, true, false, false})) << b[heading].text().toStdString();
    EXPECT_EQ(paragraphAttributes(b[heading].blockFormat()).spaceBefore, 144);
  }
  EXPECT_EQ(paragraphAttributes(b[1].blockFormat()).alignment, Qt::AlignHCenter);
  std::map<QString, QTextCharFormat> runs;
  // Runs are keyed by their text, so the fixture must split paragraph 3 into exactly these runs. A
  // missing key yields a default format, which fails the true and colour checks.
  for (const QTextFragment& f : fragments(b[3])) runs[f.text()] = f.charFormat();
  EXPECT_TRUE(writingAttributes(runs["twelve crates"]).bold);
  EXPECT_TRUE(writingAttributes(runs["warehouse"]).italic);
  EXPECT_TRUE(writingAttributes(runs["Monday"]).underline);
  EXPECT_EQ(runs["due in thirty days"].foreground().color(), QColor(0xc0, 0, 0));
  EXPECT_FALSE(writingAttributes(runs[" on "]).bold || writingAttributes(runs[" on "]).underline);
  const TParagraphAttributes indented = paragraphAttributes(b[5].blockFormat());
  // Twips: 1440 is one inch of left indent and 720 half an inch of right indent.
  EXPECT_EQ(indented.leftIndent, 1440);
  EXPECT_EQ(indented.rightIndent, 720);
  EXPECT_EQ(indented.firstIndent, 1800);
  EXPECT_EQ(indented.spaceAfter, 144);

  auto pagebreak = readConverted("pagebreak");
  std::vector<bool> marks;
  // One flag per paragraph: of four paragraphs, only the third carries the page-break mark.
  for (const QTextBlock& block : blocks(*pagebreak->document())) marks.push_back(paragraphAttributes(block.blockFormat()).pageBreak);
  EXPECT_EQ(marks, (std::vector<bool>{false, false, true, false}));

  // The cover's logo: the picture of the source document, one inch by half
  // an inch.
  auto cover = readConverted("cover");
  const QTextFragment logo = fragments(cover->document()->begin())[0];
  ASSERT_TRUE(logo.charFormat().isImageFormat());
  const QTextImageFormat format = logo.charFormat().toImageFormat();
  EXPECT_EQ(unitsToTwips(format.width()), 1440);
  EXPECT_EQ(unitsToTwips(format.height()), 720);
  QFile fodt(QStringLiteral(QUORVEX_SOURCE_DIR "/tests/fixtures/richtext/cover.fodt"));
  ASSERT_TRUE(fodt.open(QIODevice::ReadOnly));
  const QString source = QString::fromUtf8(fodt.readAll());
  // The fixture stores the picture as base64 inside office:binary-data; the capture runs up to the
  // next '<'.
  const QRegularExpressionMatch base64 = QRegularExpression("<office:binary-data>([^<]*)<").match(source);
  ASSERT_TRUE(base64.hasMatch());
  QImage expected = QImage::fromData(QByteArray::fromBase64(base64.captured(1).toLatin1()));
  QImage read = QImage::fromData(cover->document()->resource(QTextDocument::ImageResource, QUrl(format.name())).toByteArray());
  // Both images are converted to RGB32 so that pixels are compared whatever format each decoded
  // to.
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(LibreOffice, LibreOfficeReadsWhatQuorvexWrites) {
  QDir().mkpath(path("back"));
  QStringList written;
  for (const char* name : kDocuments) {
    const QString in = path(QStringLiteral("rtf/%1.rtf").arg(name));
    const QString out = path(QStringLiteral("back/%1.rtf").arg(name));
    // Writes each fixture back out as RTF through the tool. The files collected in `written` are
    // converted together later, in a single soffice run.
    const ProgramRun run = qvxfax(in.toStdString() + " -o " + out.toStdString());
    ASSERT_EQ(run.status, 0) << run.output;
    written << out;
    // Loading and saving what Quorvex wrote changes nothing.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    // Loading the written RTF and saving it again must give identical bytes.
    EXPECT_EQ(rtfDocument(rtf)->saveRtf(), rtf) << name;
  }
  // A cover template with merge fields, showing the values of a fax.
  TFaxRichDocument merge;
  // Only field numbers 1 and 4 have values; any other number yields none.
  merge.setFieldValueProvider([](int number) -> std::optional<QString> {
    if (number == 1) return QStringLiteral("Jane Doe");
    if (number == 4) return QStringLiteral("2024-05-06");
    return std::nullopt;
  });
  QTextCursor cursor(merge.document());
  cursor.insertText("To: ");
  merge.insertMergeField(cursor, {1, "[RECIPIENT]"});
  cursor.insertText(", date: ");
  merge.insertMergeField(cursor, {4, "[DATE]"});
  // With values shown, the saved RTF carries the provider's values, so soffice's text shows them
  // in place of the bracketed names.
  merge.setShowFieldValues(true);
  merge.saveFile(path("back/merge.rtf"));
  written << path("back/merge.rtf");

  convert(written, "txt:Text (encoded):UTF8", "backtxt");
  for (const char* name : kDocuments)
    EXPECT_EQ(libreOfficeText(path(QStringLiteral("backtxt/%1.txt").arg(name))),
              libreOfficeText(path(QStringLiteral("txt/%1.txt").arg(name))))
        << name;
  EXPECT_EQ(libreOfficeText(path("backtxt/merge.txt")), "To: Jane Doe, date: 2024-05-06\n");

  // The page break and the picture reach LibreOffice too.
  convert({path("back/pagebreak.rtf"), path("back/cover.rtf")}, "fodt", "backfodt");
  QFile pagebreak(path("backfodt/pagebreak.fodt"));
  QFile cover(path("backfodt/cover.fodt"));
  ASSERT_TRUE(pagebreak.open(QIODevice::ReadOnly) && cover.open(QIODevice::ReadOnly));
  // Exactly one page break: the single mark survives the round trip without being doubled.
  EXPECT_EQ(pagebreak.readAll().count("fo:break-before=\"page\""), 1);
  // The picture keeps its one inch by half an inch size as soffice reads it.
  EXPECT_NE(cover.readAll().indexOf("svg:width=\"1in\" svg:height=\"0.5in\""), -1);
}

}  // namespace
}  // namespace qvx::test
