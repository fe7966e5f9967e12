/*
 * Applies the placement arithmetic to Qt widgets. It converts between QRect and TRect, names each
 * window's settings section from its bare class name and the screen's rounded dpi, and reads or
 * writes the settings file. Restore and Save open that file on each call.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <string>

#include "settings/PlacementGeometry.h"
#include "settings/Settings.h"

namespace qvx {
namespace {

// The window's class name without namespace qualifiers.
std::string className(const QWidget* window) {
  std::string name = window->metaObject()->className();
  // Keeps only the part after the last "::", e.g. "qvx::TFaxViewer" becomes "TFaxViewer"; a name
  // without "::" is unchanged.
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

QScreen* screenOf(const QWidget* window) {
  QScreen* screen = window->screen();
  // A window not yet placed on a screen uses the primary screen.
  return screen ? screen : QGuiApplication::primaryScreen();
}

std::string sectionFor(const QWidget* window) {
  // The dpi is rounded, e.g. 95.9 gives 96, so each dpi has its own section.
  int dpi = static_cast<int>(std::lround(screenOf(window)->logicalDotsPerInch()));
  return placementSection(className(window), dpi);
}

// TRect holds right and bottom edges: QRect(10, 20, 100, 50) becomes {10, 20, 110, 70}.
TRect toRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
QRect toQRect(const TRect& r) { return QRect(r.Left, r.Top, r.width(), r.height()); }

QSize screenSize(const QWidget* window) { return screenOf(window)->geometry().size(); }

}  // namespace

void CentreWindow(QWidget* window, const QWidget* mainWindow) {
  QSize screen = screenSize(window);
  QSize size = window->size();
  // A window cannot be centred over itself, and a maximised main window covers the screen, so both
  // cases centre on the screen.
  TRect r = (!mainWindow || mainWindow == window || mainWindow->isMaximized())
                ? centreOnScreen(size.width(), size.height(), screen.width(), screen.height())
                : centreOver(toRect(mainWindow->geometry()), size.width(), size.height());
  window->move(r.Left, r.Top);
}

void RestoreWindowPlacement(QWidget* window, bool designMaximized) {
  QSize screen = screenSize(window);
  QSize size = window->size();
  // Computed from the window's current size, so a window should be resized before its placement is
  // restored.
  TRect centred = centreOnScreen(size.width(), size.height(), screen.width(), screen.height());
  TRestoredPlacement p = restorePlacement(IniFile(settingsFilePath()), sectionFor(window), designMaximized,
                                          centred, screen.width(), screen.height());
  if (p.Maximized) {
    // Maximised windows keep their current normal geometry and return before setGeometry.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return;
  }
  window->setGeometry(toQRect(p.Bounds));
}

void SaveWindowPlacement(QWidget* window) {
  IniFile ini(settingsFilePath());
  // When maximised, normalGeometry gives the size the window returns to, not the full-screen
  // rectangle.
  QRect normal = window->isMaximized() ? window->normalGeometry() : window->geometry();
  savePlacement(ini, sectionFor(window), {toRect(normal), window->isMaximized()});
  ini.save();
}

}  // namespace qvx
