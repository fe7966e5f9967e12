// The help pages are compiled in and open by context number.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>

#include "help/HelpContexts.h"
#include "help/HelpWindow.h"

namespace qvx {
namespace {

// Creates the single QApplication on the first call. argc and argv are static because Qt keeps
// references to them for the application's lifetime.
QApplication& app() {
  static int argc = 1;
  static char name[] = "help_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: windows made by the tests outlive any static object.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Uses the one shared help window, so each call replaces the page it shows.
QString pageText(int context) {
  THelpWindow* w = THelpWindow::instance();
  w->showContext(context);
  return w->browser()->toPlainText();
}

// Each test calls app() first, so the application exists before any widget is made.
TEST(Help, EveryContextOpensItsOwnPage) {
  app();
  struct Case {
    int context;
    const char* mustSay;
  } cases[] = {
      {kHelpContents, "Getting started"},
      {kHelpFaq, "Frequently asked questions"},
      {kHelpTroubleshooting, "dialout"},
      {kHelpSupport, "Lastsend.log"},
      {kHelpLogCleanup, "Delete All Before A Particular Date"},
      {kHelpPreferences, "nine pages"},
      {kHelpPrefsModem, "/dev/serial/by-id"},
      {kHelpPrefsSending, "Dial attempts"},
      {kHelpPrefsReceiving, "Default Windows Printer"},
      {kHelpFindModem, "Port is already open (could be modem)"},
      {kHelpCheckFaxClass, "AT+FCLASS=?"},
      {kHelpInitStrings, "Leave it Blank"},
      {kHelpQuickSetup, "Find Modem Port"},
  };
  for (const Case& c : cases) {
    // The page must be both registered and hold its own text, so a fallback to another page fails
    // the test.
    EXPECT_TRUE(hasHelpPage(c.context)) << c.context;
    EXPECT_TRUE(pageText(c.context).contains(c.mustSay)) << c.context;
  }
}

TEST(Help, TroubleshootingNamesPortsLocksAndClasses) {
  app();
  const QString text = pageText(kHelpTroubleshooting);
  for (const char* s : {"[Ports]", "/dev/ttyS0", "/var/lock", "LCK..ttyS0", "Class 2.0", "QVX.INI"})
    EXPECT_TRUE(text.contains(s)) << s;
}

TEST(Help, UnknownContextOpensContentsAndLinksResolve) {
  app();
  // 4242 is not a known context, so it maps to the contents page's URL.
  EXPECT_FALSE(hasHelpPage(4242));
  EXPECT_EQ(helpPageUrl(4242), helpPageUrl(kHelpContents));
  ShowHelpContext(4242);
  THelpWindow* w = THelpWindow::instance();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->browser()->toPlainText().contains("Getting started"));
  // A relative link is resolved against the page currently shown, here the contents page.
  w->browser()->setSource(QUrl("911.html"));  // a link between pages
  EXPECT_TRUE(w->browser()->toPlainText().contains("Frequently asked questions"));
  w->close();
}

}  // namespace
}  // namespace qvx
