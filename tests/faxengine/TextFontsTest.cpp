// The sender's text fonts: the built-in fax font unless enhanced text is on,
// then the Qt fonts the component prepared, with their errors.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "faximage/FaxErrors.h"
#include "faxengine/TextFonts.h"

namespace qvx::test {
namespace {

void guiApp() {
  static int argc = 1;
  static char name[] = "faxengine_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// Every row of a text line, 216 bytes each.
std::vector<std::uint8_t> drawn(TLineFont& font, const std::string& text) {
  std::vector<std::uint8_t> rows;
  EXPECT_EQ(font.drawLine(text, [&](const std::uint8_t* raster) {
    rows.insert(rows.end(), raster, raster + 216);
    return 0;
  }), 0);
  return rows;
}

TEST(TextFonts, BuiltInFontUnlessEnhancedTextIsOn) {
  guiApp();
  TEnhTextFonts fonts;
  fonts.headerFont = {"DejaVu Serif", 12, true, false};
  fonts.prepare();  // off: nothing prepared
  EXPECT_FALSE(fonts.header.drawer[0] || fonts.header.drawer[1]);

  TLineFont builtIn, enhanced;
  ASSERT_EQ(builtIn.load(nullptr, 16, true), 0);
  EXPECT_EQ(builtIn.rows(), 16);
  fonts.enabled = true;
  fonts.prepare();
  ASSERT_EQ(enhanced.load(&fonts.header, 16, true), 0);
  EXPECT_GT(enhanced.rows(), 16);  // 12 points at twice the size in fine resolution

  const std::vector<std::uint8_t> a = drawn(builtIn, "PAGE 1 OF 2"), b = drawn(enhanced, "PAGE 1 OF 2");
  EXPECT_NE(std::vector<std::uint8_t>(b.begin(), b.begin() + long(a.size())), a);
  // The text is black; past its end the line is white; a blank text draws nothing.
  size_t black = 0, farRight = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    black += b[i] != 0;
    if (i % 216 >= 100) farRight += b[i] != 0;
  }
  EXPECT_GT(black, 20u);
  EXPECT_EQ(farRight, 0u);
  const std::vector<std::uint8_t> blank = drawn(enhanced, "   ");
  EXPECT_EQ(std::count(blank.begin(), blank.end(), 0), long(blank.size()));
}

TEST(TextFonts, TooLargeAFontFailsWhereItIsUsed) {
  guiApp();
  TEnhTextFonts fonts;
  fonts.enabled = true;
  fonts.coverFont = {"DejaVu Sans", 150, false, false};  // 300 points in fine resolution
  fonts.prepare();
  TLineFont font;
  EXPECT_EQ(font.load(&fonts.cover, 48, false), 0);
  EXPECT_EQ(font.load(&fonts.cover, 48, true), ecEnhFontTooBig);
  EXPECT_EQ(font.load(&fonts.header, 16, true), 0);  // the header font is its own
}

}  // namespace
}  // namespace qvx::test
