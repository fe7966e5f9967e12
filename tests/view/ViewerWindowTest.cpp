// The viewer window and the print options dialog, with real fax files;
// printing goes to a PDF file read back with pdftoppm.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "settings/IniFile.h"
#include "settings/PrintOptions.h"
#include "settings/Settings.h"
#include "support/TempHome.h"
#include "support/WindowTestSupport.h"
#include "support/faxfiles/PdfPages.h"
#include "support/faxfiles/TestFaxes.h"
#include "view/FaxViewerWindow.h"
#include "view/PrePrintForm.h"
#include "view/QvxFaxPrinter.h"
#include "view/QvxFaxViewer.h"

namespace qvx::test {
namespace {

// Writes a five-page and a one-page BANDS fax, where page k carries k bands. `open` shows the
// viewer window on a file. `print` sends the window's printer to a PDF and answers the options
// dialog, so each test can render or read back what was printed.
class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    std::vector<TestPage> pages;
    for (int k = 1; k <= 5; ++k) pages.push_back(bandsPage(k));
    writeTestFax(five, pages);
    writeTestFax(one, {bandsPage(1)});
  }
  // The window on a fax; a control at most `controlWidth` pixels wide.
  std::unique_ptr<TFaxViewer> open(const std::filesystem::path& file, int controlWidth = QWIDGETSIZE_MAX) {
    auto w = std::make_unique<TFaxViewer>();
    w->resize(760, 620);
    // Capping the control's width changes the first zoom the window picks.
    w->FaxViewer()->setMaximumWidth(controlWidth);
    w->FileToShow = QString::fromStdString(file.string());
    // This caption is looked for later in the printed PDF's text.
    w->PrintHeaderCaption = "From: ACME";
    w->show();
    return w;
  }
  // Prints through the window's print button `tag`, answering the options
  // dialog with `answer`.
  void print(TFaxViewer& w, int tag, std::function<void(TPrePrintForm*)> answer) {
    // PDF output into the fixture's file, which renderPdf and pdfText read back.
    w.FaxPrinter().printer().setOutputFormat(QPrinter::PdfFormat);
    w.FaxPrinter().printer().setOutputFileName(QString::fromStdString(pdf.string()));
    // The handler has to be registered before the click, because the click opens the modal dialog
    // and does not return until it closes. qobject_cast gives null if the dialog is some other
    // class.
    whenModal([answer](QDialog* d) { answer(qobject_cast<TPrePrintForm*>(d)); });
    w.PrintButtonClick(tag);
  }

  TempHome home;
  std::filesystem::path five = home.path() / "FIVE.APF";
  std::filesystem::path one = home.path() / "ONE.APF";
  std::filesystem::path pdf = home.path() / "printed.pdf";
};

TEST_F(ViewerWindowTest, PageButtonsOnlyForSeveralPages) {
  auto w = open(one);
  // A one-page fax hides the page buttons; the five-page fax shows all four.
  EXPECT_FALSE(w->button("NextButton")->isVisibleTo(w.get()));
  EXPECT_EQ(w->statusText(), "Page 1 of 1");
  auto w5 = open(five);
  for (const char* name : {"FirstButton", "PrevButton", "NextButton", "LastButton"})
    EXPECT_TRUE(w5->button(name)->isVisibleTo(w5.get())) << name;
  w5->button("LastButton")->click();
  EXPECT_EQ(w5->statusText(), "Page 5 of 5");

  // Closing keeps the window's placement for the next time.
  w5->findChild<QPushButton*>("CloseButton")->click();
  // Closing through the button writes the window's placement section, Bottom key included.
  EXPECT_TRUE(IniFile(settingsFilePath()).value("TFaxViewer_Placement", "Bottom").has_value());
}

TEST_F(ViewerWindowTest, FirstZoomFollowsTheWidthAndZoomStopsWithABeep) {
  auto wide = open(five);  // the page is wider than the control, but not 4.2 times
  EXPECT_EQ(wide->zoomLevel(), 50);
  EXPECT_TRUE(wide->zoomItem(50)->isChecked());
  EXPECT_EQ(wide->zoomItem(50)->text(), "100%");

  // At most 300 pixels wide, the ratio is at least 1728 / 300 = 5.76, so the first zoom is level
  // 25, which shows 1728 / 4 = 432 pixels.
  auto narrow = open(five, 300);  // the page is more than 4.2 times the control
  EXPECT_EQ(narrow->zoomLevel(), 25);
  EXPECT_EQ(narrow->FaxViewer()->imageSize().width(), 1728 / 4);
  PromptRecorder prompts;
  // Zooming out from the smallest level only beeps, and the level stays the same.
  narrow->ZoomOutButtonClick();
  EXPECT_EQ(prompts.beeps(), 1);
  EXPECT_EQ(narrow->zoomLevel(), 25);
  for (int i = 0; i < 3; ++i) narrow->ZoomInButtonClick();
  EXPECT_EQ(narrow->zoomLevel(), 100);
  // Level 100 switches scaling off; a further zoom in only beeps.
  EXPECT_FALSE(narrow->FaxViewer()->Scaling());  // pixel for pixel
  EXPECT_TRUE(narrow->zoomItem(100)->isChecked());
  EXPECT_FALSE(narrow->zoomItem(25)->isChecked());
  narrow->ZoomInButtonClick();
  EXPECT_EQ(prompts.beeps(), 2);
  narrow->menuItem("Rotate90Item")->trigger();
  EXPECT_TRUE(narrow->rotationItem(1)->isChecked());
  // A quarter turn at full size swaps the page's 1728 by 2200 to 2200 by 1728.
  EXPECT_EQ(narrow->FaxViewer()->imageSize(), QSize(2200, 1728));
}

TEST_F(ViewerWindowTest, AFileThatCannotBeShownLeavesTheWindowEmpty) {
  PromptRecorder prompts;
  auto w = open(home.path() / "MISSING.APF");
  EXPECT_EQ(prompts.texts(), std::vector<QString>{"Error opening fax file"});
  EXPECT_EQ(w->statusText(), "No file loaded");
  EXPECT_EQ(w->FaxViewer()->PageCount(), 0);
}

TEST_F(ViewerWindowTest, PrintingTheCurrentPagePrintsThatPageAlone) {
  // The settings ask for multi-page sheets; printing the current page (tag 2) has to ignore that.
  SavePrintOptions({true, false, false, true});  // multi-page is on in the settings
  auto w = open(five);
  w->FaxViewer()->SetCurrentPage(3);
  // For the current page both limits are fixed at 3, and the range and multi-page fields are
  // disabled.
  print(*w, 2, [](TPrePrintForm* form) {
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->FromPage->isEnabled());
    EXPECT_FALSE(form->PrintMultiPage->isEnabled());
    EXPECT_EQ(form->FromPage->value(), 3);
    EXPECT_EQ(form->ToPage->value(), 3);
    form->accept();
  });
  const auto sheets = renderPdf(pdf, 30);
  ASSERT_EQ(sheets.size(), 1u);
  const GreySheet::Box box = sheets[0].darkBox();
  // Page 3 carries three bands. A dark area wider than half the sheet rules out a page shrunk onto
  // a quarter.
  EXPECT_EQ(countBands(sheets[0].rows, (box.left + box.right) / 2, 0, sheets[0].height), 3);
  EXPECT_GT(box.right - box.left, sheets[0].width / 2);  // a whole sheet, not a quarter
  // Printing the current page leaves the window's stored range at 1 to 5.
  EXPECT_EQ(w->FaxPrinter().FirstPage, 1);
  EXPECT_EQ(w->FaxPrinter().LastPage, 5);
}

TEST_F(ViewerWindowTest, PrintingARangeWithHeaderAndTheSettingsKeptEvenOnCancel) {
  auto w = open(five);
  print(*w, 1, [](TPrePrintForm* form) {
    form->FromPage->setValue(2);
    form->ToPage->setValue(4);
    form->PrintHeader->setChecked(true);
    form->PrintFooter->setChecked(true);
    form->StretchToFit->setChecked(true);
    form->accept();
  });
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("From: ACME"), std::string::npos) << text;
  EXPECT_NE(text.find("Page: 4 of 5"), std::string::npos) << text;
  // Pages 2 to 4 make three sheets, and the footer on the last one reads 4 of 5.
  EXPECT_EQ(renderPdf(pdf, 20).size(), 3u);
  EXPECT_EQ(w->FaxPrinter().FirstPage, 2);  // the range stays for the next print

  // The second dialog opens with the range kept from the first print. It is cancelled, but its
  // checkbox changes are still saved: multi-page is now on and the header off, while footer and
  // stretch keep the values chosen the first time.
  print(*w, 1, [](TPrePrintForm* form) {
    EXPECT_EQ(form->FromPage->value(), 2);
    form->PrintMultiPage->setChecked(true);
    form->PrintHeader->setChecked(false);
    form->reject();
  });
  const TPrintOptions saved = LoadPrintOptions();
  EXPECT_TRUE(saved.MultiPage);
  EXPECT_FALSE(saved.Header);
  EXPECT_TRUE(saved.Footer);
  EXPECT_TRUE(saved.Stretch);
}

TEST_F(ViewerWindowTest, TheStatusWindowShowsThePrintAndAbortStopsIt) {
  auto w = open(five);
  auto* display = w->findChild<TStandardFaxPrinterStatusDisplay*>();
  ASSERT_TRUE(display);
  bool shownWhilePrinting = false;
  QString line;
  // Runs as each page is printed. At page 2 it records the status line and clicks Abort inside the
  // running print.
  w->FaxPrinter().OnNextPage = [&](int page, int) {
    shownWhilePrinting = display->isVisible();
    if (page == 2) {
      line = display->statusText();
      display->findChild<QPushButton*>("Abort")->click();
    }
  };
  print(*w, 1, [](TPrePrintForm* form) { form->accept(); });
  EXPECT_TRUE(shownWhilePrinting);
  EXPECT_EQ(line, "Submitting 1 of 5");  // the status of page 1's end, before page 2 is read
  // The status window is hidden again once printing stops.
  EXPECT_FALSE(display->isVisible());
  EXPECT_FALSE(std::filesystem::exists(pdf));  // an aborted print sends nothing
}

TEST_F(ViewerWindowTest, PrintOptionsRefuseALastPageBelowTheFirst) {
  TPrePrintForm form;
  PromptRecorder prompts;
  // A last page below the first: Ok beeps and the dialog stays open.
  form.FromPage->setValue(3);
  form.ToPage->setValue(2);
  form.show();
  form.findChild<QPushButton*>("Ok")->click();
  EXPECT_EQ(prompts.beeps(), 1);
  EXPECT_TRUE(form.isVisible());
  // With ToPage disabled the same values are accepted.
  form.ToPage->setEnabled(false);  // the current page's dialog does not check
  form.findChild<QPushButton*>("Ok")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ViewerWindowTest, ExportWritesTheCurrentPageWithTheViewersWhitespace) {
  // Page 2 has runs of blank lines: the bands without the edge columns.
  TestPage gaps = bandsPage(2);
  // The bands are kept only in columns 16 to 1711, so the edge columns add nothing to the page.
  gaps.black = [bands = gaps.black](int x, int y) { return x >= 16 && x < 1712 && bands(x, y); };
  writeTestFax(five, {bandsPage(1), gaps});
  auto w = open(five);
  // Runs of at least 50 blank lines are set to be squeezed to 10; the exports must use these
  // viewer settings.
  w->FaxViewer()->SetWhitespaceFrom(50);
  w->FaxViewer()->SetWhitespaceTo(10);
  w->FaxViewer()->SetWhitespaceCompression(true);
  w->FaxViewer()->SetCurrentPage(2);
  QString chosen;
  // Replaces the save dialog. It returns whatever `chosen` holds at call time, because `chosen` is
  // captured by reference.
  w->ChooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return chosen; };

  chosen = QString::fromStdString((home.path() / "page2.pcx").string());
  w->menuItem("ExportasPCXFile1")->trigger();
  TQvxFaxUnpacker reference;
  reference.WhitespaceCompression = true;
  reference.WhitespaceFrom = 50;
  reference.WhitespaceTo = 10;
  reference.AutoScaleMode = asNone;
  reference.SetInFileName(five.string());
  reference.OutFileName = (home.path() / "reference.pcx").string();
  // A reference unpacker with the same whitespace settings and no automatic scaling; the exported
  // PCX must match it byte for byte.
  reference.PageToPcxFile(2);
  EXPECT_EQ(readFile(home.path() / "page2.pcx"), readFile(home.path() / "reference.pcx"));

  chosen = QString::fromStdString((home.path() / "page2.png").string());
  w->menuItem("ExportasPNGFile1")->trigger();
  const QImage png(chosen);
  ASSERT_FALSE(png.isNull());
  std::vector<std::vector<uint8_t>> grey(size_t(png.height()), std::vector<uint8_t>(size_t(png.width())));
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) grey[size_t(y)][size_t(x)] = uint8_t(qGray(png.pixel(x, y)));
  // The middle column of page 2 crosses its two bands.
  EXPECT_EQ(countBands(grey, png.width() / 2, 0, png.height()), 2);
  // Whitespace compression shortened the white run at the top of the page.
  EXPECT_LT(png.height(), 2200);
}

}  // namespace
}  // namespace qvx::test
