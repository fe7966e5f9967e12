#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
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
  // A fresh directory is a first run: the quick setup comes first (cancelled
  // here), then the reindex question (answered No), then the user closes.
  QStringList shown;
  QString caption;
  auto closeMain = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QDialog*>(w)) {
        caption = w->windowTitle();
        w->close();
      }
  };
  qvx::setPromptHandler([&](const qvx::Prompt& p) {
    shown << p.caption;
    QTimer::singleShot(0, closeMain);
    return false;
  });
  QTimer dialogs;  // cancels the first modal dialog once it shows
  dialogs.setInterval(20);
  QObject::connect(&dialogs, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialogs.stop();
      shown << d->windowTitle();
      d->reject();
    }
  });
  dialogs.start();
  QTimer::singleShot(10000, closeMain);  // never hang the suite
  EXPECT_EQ(qvx::runQuorvex(app), 0);
  qvx::setPromptHandler({});
  EXPECT_EQ(shown, (QStringList{"Quick Setup Form", "REINDEX"}));  // new index files lack the rebuilt tags
  EXPECT_EQ(caption, "Quorvex ");
  EXPECT_EQ(QApplication::applicationDisplayName(), "Quorvex");
  EXPECT_TRUE(fs::is_directory(dir / "receive"));
  EXPECT_TRUE(fs::exists(dir / "QVX.INI"));  // settings and placement saved on close
  EXPECT_TRUE(fs::exists(dir / "QVX.DBF"));
  EXPECT_TRUE(fs::exists(dir / "QVXREC.DBF"));
}
