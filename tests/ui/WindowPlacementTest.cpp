/*
 * Saves a main window's placement to the settings file and checks the stored keys. It then
 * restores the placement into fresh windows and checks the result. Finally it edits the Maximized
 * flag directly in the file, which maximises the window on the next restore while keeping its own
 * size as the normal geometry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/TempHome.h"
#include "ui/WindowPlacement.h"

using namespace qvx;

TEST(Placement, QtWindowRoundTripAndMaximised) {
  test::TempHome home;
  int argc = 1;
  char name[] = "ui_tests";
  char* argv[] = {name};
  QApplication app(argc, argv);
  {
    QMainWindow w;
    w.setGeometry(40, 50, 300, 200);
    SaveWindowPlacement(&w);
  }
  IniFile ini(settingsFilePath());
  EXPECT_EQ(ini.value("QMainWindow_Placement", "Left"), "40");
  // Right is left plus width: 40 + 300 = 340.
  EXPECT_EQ(ini.value("QMainWindow_Placement", "Right"), "340");
  EXPECT_EQ(ini.value("QMainWindow_Placement", "Maximized"), "0");
  {
    QMainWindow w;
    w.resize(10, 10);
    RestoreWindowPlacement(&w);
    EXPECT_EQ(w.geometry(), QRect(40, 50, 300, 200));
  }
  // Written and saved to disk so that the next restore reads the changed flag from the file.
  ini.writeBool("QMainWindow_Placement", "Maximized", true);
  ini.save();
  {
    QMainWindow w;
    w.resize(320, 240);
    RestoreWindowPlacement(&w);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.size(), QSize(320, 240));  // design size kept underneath
  }
}
