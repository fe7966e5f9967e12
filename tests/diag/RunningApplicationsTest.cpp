// The X11 window list of the configuration report on a real X server (Xvfb,
// started here). Without a window manager the test plays its part: it keeps
// _NET_CLIENT_LIST on the root window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "diag/ConfigurationReport.h"

namespace qvx {
namespace {

// Runs a private Xvfb server for the test's lifetime and holds one client connection to it.
// connection() stays null when the server could not be reached.
class Xvfb {
 public:
  Xvfb() {
    // Takes the first display number from 161 to 229 that has neither a lock file nor a socket, so
    // a server that is already running is not reused.
    for (int n = 161; n < 230; ++n)
      if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
          !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
        display_ = ":" + std::to_string(n);
        break;
      }
    // The child replaces itself with Xvfb listening without TCP, and exits with status 127 if exec
    // returns.
    pid_ = fork();
    if (pid_ == 0) {
      execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // Polls for up to 100 × 50 ms = 5 s. A failed xcb_connect still returns an object that must be
    // disconnected.
    for (int i = 0; i < 100 && !connection_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
      if (xcb_connection_has_error(c)) xcb_disconnect(c);
      else connection_ = c;
    }
  }
  ~Xvfb() {
    if (connection_) xcb_disconnect(connection_);
    // SIGTERM and then waitpid, so the server stops and its process is reaped.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  xcb_connection_t* connection() const { return connection_; }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  xcb_connection_t* connection_ = nullptr;
};

// Interns the name, creating the atom if the server lacks it. xcb allocates the reply, and it is
// freed here.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r->atom;
  free(r);
  return a;
}

// A top-level window with a title, WM_CLASS ("instance\0class\0") and PID.
xcb_window_t window(xcb_connection_t* c, xcb_window_t root, const std::string& title, const std::string& wmClass,
                    uint32_t pid) {
  // The window is never mapped; the test lists it only through _NET_CLIENT_LIST.
  const xcb_window_t w = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                      title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                      wmClass.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  return w;
}

TEST(RunningApplications, ClientListOfTheDesktopWithoutOurOwnWindows) {
  Xvfb x;
  ASSERT_NE(x.connection(), nullptr) << "Xvfb did not start";
  // DISPLAY names the Xvfb server and the Wayland hints are removed. The root has no
  // _NET_CLIENT_LIST yet.
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
  EXPECT_EQ(ListRunningApplications(), std::nullopt);  // no window manager keeps a list yet

  xcb_connection_t* c = x.connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // Expected outcome: the first title is trimmed and paired with the second WM_CLASS string, while
  // the window carrying this process's PID and the blank-titled one are absent.
  const xcb_window_t windows[] = {
      window(c, root, "  Invoice.ods - Calc ", std::string("soffice\0libreoffice-calc\0", 26), 4242),
      window(c, root, "Our own dialog", std::string("quorvex\0Quorvex\0", 16), uint32_t(getpid())),
      window(c, root, "   ", std::string("blank\0Blank\0", 12), 4243),
  };
  // Stands in for a window manager: all three windows go into one 32-bit WINDOW list on the root.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 3, windows);
  // Requests are only buffered until flushed, so this sends the properties to the server before
  // the list is read.
  xcb_flush(c);
  EXPECT_EQ(ListRunningApplications(), (std::vector<std::string>{"Invoice.ods - Calc  (libreoffice-calc)"}));

  // With WAYLAND_DISPLAY set, the result is nullopt even though the X list is still on the root.
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);  // a Wayland desktop: left out
  EXPECT_EQ(ListRunningApplications(), std::nullopt);
  // Restores the environment for later tests.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace qvx
