// The main window's View and Print commands over real fax log tables and
// fax files; printing goes to a PDF file read back with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

#include "app/FaxLogModel.h"
#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "faxlog/FaxLogTable.h"
#include "faxlog/FaxRecords.h"
#include "settings/PrintOptions.h"
#include "support/LogRecords.h"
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

// The fixture holds one outgoing record and two received records. Only FAX00001.APF is written,
// with three pages, so the GONE.APF row points at a missing file. The main window opens on the
// received page.
class ViewPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    addOutgoing(home.path(), {{"SMITH", "555-0101", "Invoice 17", true, "20261201", "09:15", "SENT", 2}});
    addReceived(home.path(), {{"  ACME CORP ", "20261130", "14:02", "FAX00001.APF", "", 3},
                              {"+1 555 0199", "20261202", "08:30", "GONE.APF", "", 1}});
    std::filesystem::create_directories(home.path() / "receive");
    writeTestFax(home.path() / "receive" / "FAX00001.APF", {bandsPage(1), bandsPage(2), bandsPage(3)});
    // The recorder is local to SetUp, so it answers No only to prompts raised while the window is
    // built and first activated.
    PromptRecorder no([](const Prompt&) { return false; });
    w = std::make_unique<TMainScreen>();
    w->show();
    w->FirstActivation();
    w->ShowPage(1);
  }
  // Makes the received fax from `sender` current.
  void selectReceived(const QString& sender) {
    // The loop does not stop at the first match, so the last row whose sender contains the text
    // becomes current.
    for (int row = 0; row < w->recModel()->rowCount(); ++row)
      if (w->recModel()->cellText(row, 2).contains(sender))
        w->recFaxGrid()->setCurrentIndex(w->recModel()->index(row, 0));
  }
  TempHome home;
  // Members are destroyed in reverse order, so the window goes before the stub and the temporary
  // directory.
  QuickSetupStub quickSetup;  // a fresh directory is a first run
  std::unique_ptr<TMainScreen> w;
};

TEST_F(ViewPrintTest, ViewOpensTheViewerWithTheDescriptionLine) {
  selectReceived("ACME");
  const QString path = QString::fromStdString((home.path() / "receive" / "FAX00001.APF").string());
  // Only the file path part of the header is lower-cased; the sender keeps its capitals.
  const QString expected = "From: ACME CORP             Received: " +
                           faxlog::GetDatetimeAsString(w->recTable()->table(), false) +
                           "             Fax File: " + path.toLower();
  QString file, caption, status;
  int pages = 0;
  // The handler runs once the modal viewer opens. It reads the viewer's state, then rejects the
  // viewer so that trigger() can return.
  whenModal([&](QDialog* d) {
    auto* viewer = qobject_cast<TFaxViewer*>(d);
    ASSERT_TRUE(viewer);
    file = viewer->FileToShow;
    caption = viewer->PrintHeaderCaption;
    pages = viewer->FaxViewer()->PageCount();
    status = viewer->statusText();
    d->reject();
  });
  w->action("&View")->trigger();
  EXPECT_EQ(file, path);
  EXPECT_EQ(caption, expected);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(status, "Page 1 of 3");
  EXPECT_TRUE(w->statusLine()->text().isEmpty());
  // Unlike an outgoing fax's rendered file, viewing leaves a received fax's file in place.
  EXPECT_TRUE(std::filesystem::exists(path.toStdString()));  // a received fax's file stays

  // A double click on the row views it as well.
  bool opened = false;
  whenModal([&](QDialog* d) {
    opened = qobject_cast<TFaxViewer*>(d) != nullptr;
    d->reject();
  });
  // Emitting the signal stands for the user's double click on the current row.
  emit w->recFaxGrid()->doubleClicked(w->recFaxGrid()->currentIndex());
  EXPECT_TRUE(opened);
}

TEST_F(ViewPrintTest, AMissingFaxFileIsReported) {
  selectReceived("0199");
  PromptRecorder prompts;
  // The combined View/Print command gives a single prompt when the file is missing.
  w->action("View/Print Fax")->trigger();
  EXPECT_EQ(prompts.texts(), std::vector<QString>{"Fax file is missing"});
}

TEST_F(ViewPrintTest, PrintUsesTheOptionsAndSavesThemWhateverTheAnswer) {
  selectReceived("ACME");
  const auto pdf = home.path() / "printed.pdf";
  QPrinter& printer = w->faxPrinter().printer();
  // Printing goes to a PDF file so the printed text can be checked.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));

  // Cancel: nothing printed, the boxes saved.
  whenModal([](QDialog* d) {
    auto* form = qobject_cast<TPrePrintForm*>(d);
    ASSERT_TRUE(form);
    // The page range starts as the whole fax, and the upper box cannot go past the page count.
    EXPECT_EQ(form->FromPage->value(), 1);
    EXPECT_EQ(form->ToPage->value(), 3);
    EXPECT_EQ(form->ToPage->maximum(), 3);
    form->PrintHeader->setChecked(true);
    form->PrintFooter->setChecked(true);
    form->StretchToFit->setChecked(true);
    form->PrintMultiPage->setChecked(false);
    d->reject();
  });
  w->action("&Print")->trigger();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  const TPrintOptions saved = LoadPrintOptions();
  // The check boxes are saved even though the form was cancelled.
  EXPECT_TRUE(saved.Header && saved.Footer && saved.Stretch && !saved.MultiPage);

  // Ok: the boxes start from the settings; pages 2 to 3 print with the header.
  whenModal([](QDialog* d) {
    auto* form = qobject_cast<TPrePrintForm*>(d);
    EXPECT_TRUE(form->PrintHeader->isChecked());
    // Starting at page 2 means the printout has "Page: 3 of 3" but no "Page: 1 of 3".
    form->FromPage->setValue(2);
    d->accept();
  });
  w->action("&Print")->trigger();
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("From: ACME CORP"), std::string::npos) << text;
  EXPECT_NE(text.find("fax00001.apf"), std::string::npos) << text;  // the path in small letters
  EXPECT_NE(text.find("Page: 3 of 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Page: 1 of 3"), std::string::npos) << text;
}

TEST_F(ViewPrintTest, OutgoingFaxesAreRenderedForViewingAndTheFileDeletedAfterwards) {
  // Page 0 holds the outgoing faxes.
  w->ShowPage(0);
  ASSERT_TRUE(w->action("&View")->isEnabled());
  QString file, caption;
  int pages = 0;
  whenModal([&](QDialog* d) {
    auto* viewer = qobject_cast<TFaxViewer*>(d);
    ASSERT_TRUE(viewer);
    file = viewer->FileToShow;
    caption = viewer->PrintHeaderCaption;
    pages = viewer->FaxViewer()->PageCount();
    d->reject();
  });
  w->action("&View")->trigger();
  // The record's cover and document, one page each.
  EXPECT_EQ(file.toStdString(), (home.path() / "QVX_1.APF").string());
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(w->lastPageCount(), 2);
  EXPECT_EQ(caption, "To: SMITH             Subject: Invoice 17             Sent: " +
                         faxlog::GetDatetimeAsString(w->faxTable()->table(), true));
  // The rendered file is deleted once the viewer closes.
  EXPECT_FALSE(std::filesystem::exists(file.toStdString()));
  EXPECT_TRUE(w->statusLine()->text().isEmpty());
}

TEST_F(ViewPrintTest, AnOutgoingFaxWithoutContentsIsRefused) {
  // The first record is edited directly: the cover is emptied and the document is left with only
  // an empty paragraph, which counts as no contents.
  xbase::Table& t = w->faxTable()->table();
  t.first();
  t.edit();
  t.setMemo("RTFCOVER", "");
  t.setMemo("RTFDOC", "{\\rtf1   \\par}");
  t.post();
  // The page is shown again after the edit so the View action works on the changed record.
  w->ShowPage(0);
  PromptRecorder prompts;
  w->action("&View")->trigger();
  // Two prompts come in order: the refusal, then the failure to create the file.
  EXPECT_EQ(prompts.texts(), (std::vector<QString>{"Fax has no contents or cover sheet", "Error creating fax file"}));
}

}  // namespace
}  // namespace qvx::test
