// Text inputs: the built-in font, page breaks, tabs, line cuts, and the
// enhanced text path with a Qt font.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/FaxFont.h"
#include "faximage/QvxFaxConverter.h"
#include "faximage/TextLines.h"

namespace qvx::test {
namespace {

struct Converted {
  int pages = 0;
  std::vector<std::vector<Line>> lines;  // per page
};

Converted convertText(const std::filesystem::path& dir, const std::string& text, uint32_t linesPerPage = 60,
                      TFaxResolution res = frNormal, TFaxInputDocumentType type = idText) {
  writeFile(dir / "T.TXT", text);
  TQvxFaxConverter c;
  c.InputDocumentType = type;
  c.Resolution = res;
  c.LinesPerPage = linesPerPage;
  c.SetDocumentFile((dir / "T.TXT").string());
  c.ConvertDocument();
  Converted out;
  TApfFileHeader header;
  EXPECT_EQ(readFaxHeader(c.OutFileName, header), 0);
  out.pages = header.pageCount;
  for (int p = 1; p <= out.pages; ++p) out.lines.push_back(decodeLines(c.OutFileName, p));
  return out;
}

// The pixel rows one text line gives on its own.
std::vector<Line> textRows(const std::filesystem::path& dir, const std::string& line) {
  return convertText(dir, line).lines.at(0);
}

bool blank(const std::vector<Line>& rows) {
  for (const Line& r : rows)
    for (uint8_t b : r)
      if (b) return false;
  return true;
}

TEST(TextReader, GlyphsComeFromTheBuiltInFont) {
  TFaxFontGlyphs font;
  ASSERT_EQ(loadBuiltinFont(48, false, font), 0);
  EXPECT_EQ(loadBuiltinFont(20, false, font), ecFontFileNotFound);
  ASSERT_EQ(loadBuiltinFont(48, false, font), 0);
  TFaxFontGlyphs fine;
  ASSERT_EQ(loadBuiltinFont(16, true, fine), 0);
  EXPECT_EQ(fine.rows, 16);
  EXPECT_EQ(fine.glyphWidth, 12);
  // Rows of "AB" side by side, 20 pixels each, from the font data.
  for (int row = 1; row <= 16; ++row) {
    uint8_t raster[16] = {};
    ASSERT_EQ(renderTextRow(font, "AB", row, raster), 5);
    for (int c = 0; c < 2; ++c)
      for (int x = 0; x < 20; ++x) {
        const uint8_t* g = kFaxFontData + 4096 + ('A' + c) * 48 + (row - 1) * 3;
        const bool expected = (g[x / 8] >> (7 - x % 8)) & 1;
        const int px = 20 * c + x;
        ASSERT_EQ(bool((raster[px / 8] >> (7 - px % 8)) & 1), expected) << row << " " << c << " " << x;
      }
  }
  // Small font in high resolution: every glyph row twice.
  uint8_t r1[8] = {}, r2[8] = {};
  renderTextRow(fine, "g", 9, r1);
  renderTextRow(fine, "g", 10, r2);
  EXPECT_EQ(std::vector<uint8_t>(r1, r1 + 8), std::vector<uint8_t>(r2, r2 + 8));
}

TEST(TextReader, PageBreaks) {
  TempHome home;
  // An empty file gives one page with one blank line.
  Converted empty = convertText(home.path(), "");
  ASSERT_EQ(empty.pages, 1);
  ASSERT_EQ(empty.lines[0].size(), 1u);
  EXPECT_TRUE(blank(empty.lines[0]));
  // With 60 lines a page, the 61st line starts page 2 (16 rows a text line).
  std::string sixtyOne;
  for (int i = 1; i <= 61; ++i) sixtyOne += "line " + std::to_string(i) + "\r\n";
  Converted pages = convertText(home.path(), sixtyOne);
  ASSERT_EQ(pages.pages, 2);
  EXPECT_EQ(pages.lines[0].size(), 60u * 16);
  EXPECT_EQ(pages.lines[1].size(), 16u);
  EXPECT_EQ(pages.lines[1], textRows(home.path(), "line 61"));
  EXPECT_EQ(convertText(home.path(), sixtyOne, 0).pages, 1);  // 0: no limit
  // abc, form feed, def: abc ends page 1, def starts page 2.
  Converted ff = convertText(home.path(), "first\r\nabc\fdef\r\nlast\r\n");
  ASSERT_EQ(ff.pages, 2);
  ASSERT_EQ(ff.lines[0].size(), 32u);
  EXPECT_EQ(std::vector<Line>(ff.lines[0].begin() + 16, ff.lines[0].end()), textRows(home.path(), "abc"));
  ASSERT_EQ(ff.lines[1].size(), 32u);
  EXPECT_EQ(std::vector<Line>(ff.lines[1].begin(), ff.lines[1].begin() + 16), textRows(home.path(), "def"));
  // A form feed ending a line breaks the page without an empty line after it.
  Converted trailing = convertText(home.path(), "abc\f\r\nxyz\r\n");
  ASSERT_EQ(trailing.pages, 2);
  EXPECT_EQ(trailing.lines[1], textRows(home.path(), "xyz"));
  EXPECT_EQ(convertText(home.path(), "abc\f").pages, 1);
}

TEST(TextReader, LineEndsTabsAndCuts) {
  TempHome home;
  // CR, CR LF and LF all end a line.
  EXPECT_EQ(convertText(home.path(), "a\rb\r\nc\nd").lines[0], convertText(home.path(), "a\r\nb\r\nc\r\nd\r\n").lines[0]);
  EXPECT_EQ(expandTabs("ab\tc", 4), "ab  c");
  EXPECT_EQ(expandTabs("abcd\te", 4), "abcd    e");
  EXPECT_EQ(expandTabs("\t", 0), "    ");
  EXPECT_EQ(expandTabs(std::string(300, 'x'), 4).size(), kMaxTextLine);
  EXPECT_EQ(textRows(home.path(), "ab\tc"), textRows(home.path(), "ab  c"));
  // 100 characters on a 1728-pixel page with the standard font and margin 50: 84 kept.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(char('A' + i % 26));
  EXPECT_EQ(textRows(home.path(), hundred), textRows(home.path(), hundred.substr(0, 84)));
  EXPECT_NE(textRows(home.path(), hundred.substr(0, 83)), textRows(home.path(), hundred.substr(0, 84)));
  // UTF-8 text is drawn with the Latin-1 glyphs; Latin-1 text stays as it is.
  EXPECT_EQ(textRows(home.path(), "Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC"), textRows(home.path(), "Gr\xFC\xDF?"));
  EXPECT_NE(textRows(home.path(), "Gr\xFC\xDF"), textRows(home.path(), "Gr??"));
  // High resolution draws each glyph row twice.
  Converted fine = convertText(home.path(), "Hello", 60, frHigh);
  ASSERT_EQ(fine.lines[0].size(), 32u);
  const auto standard = textRows(home.path(), "Hello");
  for (size_t r = 0; r < 16; ++r) {
    EXPECT_EQ(fine.lines[0][2 * r], standard[r]);
    EXPECT_EQ(fine.lines[0][2 * r + 1], standard[r]);
  }
}

TEST(TextReader, EnhancedTextDrawsWithAQtFont) {
  int argc = 1;
  char name[] = "faximage_tests";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  TempHome home;
  Converted text = convertText(home.path(), "Wy\r\n\r\nWy", 60, frNormal, idTextEx);
  ASSERT_EQ(text.pages, 1);
  const size_t rows = text.lines[0].size();
  ASSERT_EQ(rows % 3, 0u);  // three text lines of the same height
  const size_t h = rows / 3;
  EXPECT_GT(h, 5u);
  const std::vector<Line> first(text.lines[0].begin(), text.lines[0].begin() + long(h));
  const std::vector<Line> second(text.lines[0].begin() + long(h), text.lines[0].begin() + long(2 * h));
  const std::vector<Line> third(text.lines[0].begin() + long(2 * h), text.lines[0].end());
  EXPECT_FALSE(blank(first));
  EXPECT_TRUE(blank(second));
  EXPECT_EQ(first, third);
  // Ink only to the right of the 50-pixel margin.
  for (const Line& r : first)
    for (int x = 0; x < 50; ++x) ASSERT_FALSE(pixel(r, x));
}

}  // namespace
}  // namespace qvx::test
