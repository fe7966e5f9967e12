// The fax printer without windows: what it prints, read back from the PDF
// with pdftoppm and pdftotext.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "print/FaxPrinter.h"
#include "print/MarginCodes.h"
#include "support/TempHome.h"
#include "support/faxfiles/PdfPages.h"
#include "support/faxfiles/TestFaxes.h"

namespace qvx::test {
namespace {

// ---- header and footer codes

TEST(MarginCodes, ExpandEachCodeOnceAndNeverLoop) {
  const TMarginValues v{"/tmp/fax $P/$F.apf", 5, 3, "12/13/26", "3:04:05 AM"};
  struct Case {
    const char* text;
    QString expected;
  } cases[] = {
      {"File: $F", "File: /tmp/fax $P/$F.apf"},  // a "$" inside a value stays
      {"Page: $P of $N", "Page: 3 of 5"},
      {"$p. end", "3 end"},                       // what follows the letter goes with the code
      {"$D at $t", "12/13/26 at 3:04:05 AM"},
      {"a $x b $", "a  b "},                      // unknown codes and a lone "$" vanish
      {"no codes", "no codes"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandMarginCodes(c.text, v), c.expected) << c.text;
}

// ---- printing into a PDF

class FaxPrintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "print_tests";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
  }
  void SetUp() override {
    std::vector<TestPage> pages;
    for (int k = 1; k <= 5; ++k) pages.push_back(bandsPage(k));
    writeTestFax(fax, pages);
    printer.SetFileName(QString::fromStdString(fax.string()));
    printer.Target.outputFile = QString::fromStdString(pdf.string());
    printer.FaxHeader.Enabled = printer.FaxFooter.Enabled = false;
    printer.OnFaxPrintLog = [this](int code) { logs.push_back(code); };
    printer.OnNextPage = [this](int page, int) { pagesPrinted.push_back(page); };
  }
  std::vector<GreySheet> sheets(int dpi = 30) { return renderPdf(pdf, dpi); }
  // Bands of the fax page in one slot of a sheet: counted down the middle of
  // the slot's dark area (0 for an empty slot).
  static int bandsIn(const GreySheet& s, int x0, int y0, int x1, int y1) {
    const GreySheet::Box box = s.darkBox(x0, y0, x1, y1);
    if (box.empty()) return 0;
    return countBands(s.rows, (box.left + box.right) / 2, box.top, box.bottom + 1);
  }

  TempHome home;
  std::filesystem::path fax = home.path() / "BANDS.APF";
  std::filesystem::path pdf = home.path() / "out.pdf";
  TQvxCustomFaxPrinter printer;
  std::vector<int> logs, pagesPrinted;
};

TEST_F(FaxPrintTest, MultiPagePortraitPutsFourPagesOnASheet) {
  printer.MultiPage = true;
  printer.Print();
  const auto s = sheets();
  ASSERT_EQ(s.size(), 2u);
  const int w = s[0].width, h = s[0].height;
  EXPECT_EQ(bandsIn(s[0], 0, 0, w / 2, h / 2), 1);  // top left
  EXPECT_EQ(bandsIn(s[0], w / 2, 0, w, h / 2), 2);  // top right
  EXPECT_EQ(bandsIn(s[0], 0, h / 2, w / 2, h), 3);  // bottom left
  EXPECT_EQ(bandsIn(s[0], w / 2, h / 2, w, h), 4);  // bottom right
  EXPECT_EQ(bandsIn(s[1], 0, 0, w / 2, h / 2), 5);
  EXPECT_TRUE(s[1].darkBox(w / 2 + 2, 0, w, h).empty());  // the rest of the sheet is blank
  EXPECT_TRUE(s[1].darkBox(0, h / 2 + 2, w, h).empty());
  EXPECT_EQ(logs, (std::vector<int>{plStarted, plFinished}));
  EXPECT_EQ(printer.CurrentPage(), 0);
}

TEST_F(FaxPrintTest, MultiPageLandscapePutsTwoPagesOnASheet) {
  printer.MultiPage = true;
  printer.Target.layout.setOrientation(QPageLayout::Landscape);
  printer.Print();
  const auto s = sheets();
  ASSERT_EQ(s.size(), 3u);
  ASSERT_GT(s[0].width, s[0].height);
  const int w = s[0].width, h = s[0].height;
  EXPECT_EQ(bandsIn(s[0], 0, 0, w / 2, h), 1);
  EXPECT_EQ(bandsIn(s[0], w / 2, 0, w, h), 2);
  EXPECT_EQ(bandsIn(s[1], 0, 0, w / 2, h), 3);
  EXPECT_EQ(bandsIn(s[2], 0, 0, w / 2, h), 5);
  EXPECT_TRUE(s[2].darkBox(w / 2 + 2, 0, w, h).empty());
}

TEST_F(FaxPrintTest, HeaderAndFooterCarryTheCodes) {
  printer.FaxHeader = {"File: $F", true, QFont("Arial", 8), 0};
  printer.FaxFooter = {"Page: $P of $N", true, QFont("Arial", 8), 0};
  printer.FirstPage = 2;
  printer.LastPage = 3;
  printer.Print();
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("File: " + fax.string()), std::string::npos) << text;
  EXPECT_NE(text.find("Page: 2 of 5"), std::string::npos) << text;
  EXPECT_NE(text.find("Page: 3 of 5"), std::string::npos) << text;
  EXPECT_EQ(text.find("Page: 1 of 5"), std::string::npos) << text;
  EXPECT_GT(printer.FaxHeader.TextHeight, 0);

  // With multi-page the lines are set at half the point size.
  const int fullHeight = printer.FaxHeader.TextHeight;
  printer.MultiPage = true;
  printer.Print();
  EXPECT_LT(printer.FaxHeader.TextHeight, fullHeight * 3 / 4);
}

TEST_F(FaxPrintTest, FitToPageFillsNinetyThreePercentOfTheWidthAndTheFullHeight) {
  printer.FirstPage = printer.LastPage = 1;
  printer.Print();
  const int dpi = 100;
  const auto s = sheets(dpi);
  ASSERT_EQ(s.size(), 1u);
  // The printable area: the sheet less 6.35 mm on each side, then 2 pixels.
  const double margin = 6.35 / 25.4 * dpi;
  const double slotWidth = s[0].width - 2 * margin;
  const GreySheet::Box box = s[0].darkBox();
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR((box.right - box.left + 1) / slotWidth, 0.93, 0.01);
  EXPECT_NEAR(box.left, margin, 2);
  // The page's edge columns run the full height of the printable area.
  const double slotHeight = s[0].height - 2 * margin;
  EXPECT_NEAR((box.bottom - box.top + 1) / slotHeight, 1.0, 0.01);
}

TEST_F(FaxPrintTest, TrueSizePrintsAtTwoHundredDotsPerInch) {
  TestPage block;
  block.height = 800;
  block.black = [](int x, int y) { return x < 400 && y < 600; };  // 2 by 3 inches
  writeTestFax(fax, {block});
  printer.SetFileName("");
  printer.SetFileName(QString::fromStdString(fax.string()));
  printer.PrintScale = psNone;
  printer.Print();
  const int dpi = 100;
  const GreySheet::Box box = sheets(dpi)[0].darkBox();
  EXPECT_NEAR(box.right - box.left + 1, 2 * dpi, 2);
  EXPECT_NEAR(box.bottom - box.top + 1, 3 * dpi, 2);
}

TEST_F(FaxPrintTest, ARangeEndingBelowItsStartPrintsABlankDocument) {
  printer.FirstPage = 3;
  printer.LastPage = 2;
  printer.Print();
  const auto s = sheets();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].darkBox().empty());
  EXPECT_TRUE(pagesPrinted.empty());
  EXPECT_EQ(logs, (std::vector<int>{plStarted, plFinished}));
}

// A status display that records what it was asked to show.
struct RecordingStatus : TQvxAbstractFaxPrinterStatus {
  bool visible = false;
  std::vector<QString> lines;
  std::vector<QString> calls;
  void UpdateDisplay(bool first, bool last) override {
    calls.push_back(first ? "show" : last ? "hide" : "refresh");
    if (first) visible = true;
    if (last) visible = false;
    lines.push_back(FaxPrinter()->StatusFacts().statusLine);
  }
  bool DisplayVisible() const override { return visible; }
};

TEST_F(FaxPrintTest, StatusDisplayFollowsThePrint) {
  RecordingStatus status;
  printer.SetStatusDisplay(&status);
  printer.FirstPage = 2;
  printer.LastPage = 5;
  printer.Print();
  ASSERT_GE(status.calls.size(), 3u);
  EXPECT_EQ(status.calls.front(), "show");
  EXPECT_EQ(status.calls.back(), "hide");
  EXPECT_NE(std::find(status.lines.begin(), status.lines.end(), "Rendering 2 of 5"), status.lines.end());
  const TFaxPrinterStatusFacts facts = printer.StatusFacts();
  EXPECT_EQ(facts.fileName, "BANDS.APF");
  EXPECT_EQ(facts.resolution, "high");
  EXPECT_EQ(facts.width, "1728");
  EXPECT_EQ(facts.statusLine, "Idle 0 of 5");
  printer.SetStatusDisplay(nullptr);
}

TEST_F(FaxPrintTest, AbortAndFailureLeaveNothingPrinted) {
  // Abort while page 2 is under way: no document, log code 2.
  printer.OnNextPage = [this](int page, int) {
    if (page == 2) printer.Abort();
  };
  printer.Print();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(logs, (std::vector<int>{plStarted, plAborted}));
  EXPECT_FALSE(printer.Printing());

  // A page that cannot be read: the error leaves Print, log code 3, and an
  // earlier document of the same name is kept.
  writeFile(pdf, "earlier");
  std::string bytes = readFile(fax);
  writeFile(fax, bytes.substr(0, bytes.size() / 3));  // pages 2 to 5 are cut off
  logs.clear();
  printer.OnNextPage = nullptr;
  EXPECT_THROW(printer.Print(), std::exception);
  EXPECT_EQ(logs, (std::vector<int>{plStarted, plFailed}));
  EXPECT_EQ(readFile(pdf), "earlier");
}

}  // namespace
}  // namespace qvx::test
