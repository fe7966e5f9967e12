#pragma once
// The program entry behind main(): prepares the data directory, makes sure
// only one instance runs on it, shows the main window (which loads the
// settings) and runs the event loop.
class QApplication;

namespace qvx {

inline constexpr const char* kApplicationTitle = "Quorvex";

// Returns the event loop's exit code (0 when the main window was closed).
int runQuorvex(QApplication& app);

}  // namespace qvx
