// A second start of the program on the same data directory raises the first
// window and exits 0 without showing anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include "app/MainScreen.h"
#include "app/QuickSetupStub.h"
#include "ui/Prompts.h"
#include "app/QuorvexApp.h"
#include "support/TempHome.h"

TEST(SingleInstance, SecondStartRaisesFirstAndExitsZero) {
  qvx::test::TempHome home;
  int argc = 1;
  char name[] = "quorvex";
  char* argv[] = {name};
  // The first instance runs inside this process through runQuorvex at the end of the test. Only
  // the second start is a separate process.
  QApplication app(argc, argv);
  qvx::setPromptHandler([](const qvx::Prompt&) { return false; });  // no reindex now
  qvx::test::QuickSetupStub quickSetup;

  int secondExit = -1;
  QProcess::ExitStatus secondStatus = QProcess::CrashExit;
  // minimisedAfter starts true, so if the delayed check never runs, the test fails.
  bool minimisedBefore = false, minimisedAfter = true;
  QString secondOutput;
  QTimer::singleShot(200, [&] {
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<qvx::TMainScreen*>(w)) main = w;
    ASSERT_NE(main, nullptr);
    // Minimising the window first gives the second start something visible to undo.
    main->showMinimized();
    minimisedBefore = main->isMinimized();

    // The process object is created on the heap so it outlives this callback. Its own finished
    // handler deletes it.
    auto* second = new QProcess;
    QObject::connect(second, &QProcess::finished, [&, second, main](int code, QProcess::ExitStatus st) {
      secondExit = code;
      secondStatus = st;
      secondOutput = second->readAllStandardError();
      // After a short wait for the raise to take effect, the state is read. Closing the window
      // then ends the first instance's run.
      QTimer::singleShot(100, [&, main] {
        minimisedAfter = main->isMinimized();
        main->close();
      });
      second->deleteLater();
    });
    second->start(QUORVEX_EXE, {});
  });
  QTimer::singleShot(15000, [] { QApplication::quit(); });  // never hang the suite

  EXPECT_EQ(qvx::runQuorvex(app), 0);
  // The global prompt handler is reset so that later tests start from the default.
  qvx::setPromptHandler({});
  EXPECT_TRUE(minimisedBefore);
  EXPECT_EQ(secondStatus, QProcess::NormalExit) << secondOutput.toStdString();
  EXPECT_EQ(secondExit, 0) << secondOutput.toStdString();
  EXPECT_FALSE(minimisedAfter);
}
