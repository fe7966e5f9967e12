// The problem dialog: one at a time, its height, Continue, the automatic
// close and the "Technical Help" button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include "help/HelpWindow.h"
#include "setup/ErrorDisplayForm.h"

namespace qvx {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "error_form_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: windows made by the tests outlive any static object.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Clicks a button of the problem dialog once it shows.
void clickWhenShown(const char* caption) {
  QTimer::singleShot(50, [caption] {
    TShowErrorForm* form = TShowErrorForm::current();
    ASSERT_NE(form, nullptr);
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == caption) b->click();
  });
}

TEST(ProblemDialog, HeightGrowsOneLinePerMessageLine) {
  app();
  TShowErrorForm two("Modem", "line one\r\nline two", false, false);
  EXPECT_EQ(two.text()->toPlainText(), "line one\nline two");
  EXPECT_EQ(two.windowTitle(), "Modem");
  TShowErrorForm six("Modem", "1\r\n2\r\n3\r\n4\r\n5\r\n6", false, false);
  const int line = QFontMetrics(two.text()->font()).boundingRect("Wj").height();
  EXPECT_EQ(six.height() - two.height(), 4 * line);
  two.show();
  QApplication::processEvents();
  EXPECT_GE(two.text()->height(), 5 * line);  // the two lines and three more fit
}

TEST(ProblemDialog, ContinueIsTheOnlyTrueAnswer) {
  app();
  clickWhenShown("Continue");
  EXPECT_TRUE(ShowProblemDialog("Modem", "No dial tone", true, false));
  clickWhenShown("Ok");
  EXPECT_FALSE(ShowProblemDialog("Modem", "No dial tone", true, false));
  EXPECT_EQ(TShowErrorForm::current(), nullptr);
}

TEST(ProblemDialog, OnlyOneAtATime) {
  app();
  bool nested = true;
  QTimer::singleShot(50, [&] {
    nested = ShowProblemDialog("Again", "second request", true, false);  // ignored at once
    TShowErrorForm::current()->accept();
  });
  EXPECT_FALSE(ShowProblemDialog("First", "first request", true, false));
  EXPECT_FALSE(nested);
}

TEST(ProblemDialog, AutoCloseTimerOnlyWhenAskedAndStoppedOnClose) {
  app();
  TShowErrorForm manual("Send", "x", true, false);
  EXPECT_FALSE(manual.autoCloseTimer()->isActive());
  EXPECT_FALSE(manual.continueButton()->isHidden());
  TShowErrorForm unattended("Receive", "x", false, true);
  EXPECT_TRUE(unattended.autoCloseTimer()->isActive());
  EXPECT_EQ(unattended.autoCloseTimer()->interval(), 30000);
  EXPECT_TRUE(unattended.continueButton()->isHidden());

  // The timer's firing closes the dialog with OK.
  unattended.autoCloseTimer()->setInterval(30);
  unattended.autoCloseTimer()->start();
  EXPECT_EQ(unattended.exec(), QDialog::Accepted);
  EXPECT_FALSE(unattended.autoCloseTimer()->isActive());
}

TEST(ProblemDialog, TechnicalHelpOpensTroubleshooting) {
  app();
  // Without Continue the dialog closes first, then the help opens.
  clickWhenShown("Technical Help");
  EXPECT_FALSE(ShowProblemDialog("Modem", "No answer", false, false));
  THelpWindow* help = THelpWindow::instance();
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->browser()->toPlainText().contains("modem troubleshooting"));
  help->close();

  // With Continue the help opens at once and the dialog stays.
  bool stayed = false;
  QTimer::singleShot(50, [&] {
    TShowErrorForm* form = TShowErrorForm::current();
    form->helpButton()->click();
    stayed = form->isVisible() && help->isVisible();
    form->accept();
  });
  EXPECT_FALSE(ShowProblemDialog("Modem", "No answer", true, false));
  EXPECT_TRUE(stayed);
  help->close();
}

}  // namespace
}  // namespace qvx
