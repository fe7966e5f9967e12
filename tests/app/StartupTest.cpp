#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "ui/Prompts.h"
#include "app/QuorvexApp.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;

// Starts the program on a fresh data directory, closes the main window as a
// user would, and checks the exit code and what was created.
TEST(Startup, FreshHomeIsCreatedAndClosingExitsZero) {
  qvx::test::TempHome home;
  fs::path dir = home.path() / "fresh";
  setenv("QUORVEX_HOME", dir.c_str(), 1);
  qvx::resetProgramDirectory();

  int argc = 1;
  char name[] = "quorvex";
  char* argv[] = {name};
  QApplication app(argc, argv);
  QStringList asked;  // questions are answered No
  qvx::setPromptHandler([&](const qvx::Prompt& p) {
    asked << p.caption;
    return false;
  });
  QString caption;
  QTimer::singleShot(100, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) {
        caption = w->windowTitle();
        w->close();
      }
  });
  EXPECT_EQ(qvx::runQuorvex(app), 0);
  qvx::setPromptHandler({});
  EXPECT_EQ(asked, QStringList{"REINDEX"});  // new index files lack the rebuilt tags
  EXPECT_EQ(caption, "Quorvex ");
  EXPECT_EQ(QApplication::applicationDisplayName(), "Quorvex");
  EXPECT_TRUE(fs::is_directory(dir / "receive"));
  EXPECT_TRUE(fs::exists(dir / "QVX.INI"));  // settings and placement saved on close
  EXPECT_TRUE(fs::exists(dir / "QVX.DBF"));
  EXPECT_TRUE(fs::exists(dir / "QVXREC.DBF"));
}
