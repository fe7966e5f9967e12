#pragma once
// Window placement and centring applied to Qt windows; the arithmetic is in
// PlacementGeometry.h.
class QWidget;

namespace qvx {

// Restores a window's placement from its section of QVX.INI (named after the
// window's class and the screen's dpi).
void RestoreWindowPlacement(QWidget* window, bool designMaximized = false);
// Saves the window's normal rectangle and whether it is maximised.
void SaveWindowPlacement(QWidget* window);
// Centres a window on the screen when it is the main window or the main
// window is maximised (or there is none); otherwise over the main window.
void CentreWindow(QWidget* window, const QWidget* mainWindow);

}  // namespace qvx
