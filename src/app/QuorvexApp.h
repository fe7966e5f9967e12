#pragma once
// The program entry behind main(): prepares the data directory and settings,
// shows the main window and runs the event loop.
class QApplication;

namespace qvx {

inline constexpr const char* kApplicationTitle = "Quorvex";

// Returns the event loop's exit code (0 when the main window was closed).
int runQuorvex(QApplication& app);

}  // namespace qvx
