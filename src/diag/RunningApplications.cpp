// The X11 desktop's list of top-level windows (_NET_CLIENT_LIST, kept by the
// window manager), read through XCB.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "diag/ConfigurationReport.h"

namespace qvx {

namespace {

// Owns the XCB connection so every early return disconnects it, including a connection that
// failed, which XCB still requires to be freed.
struct Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  // only_if_exists is set, so a name no client has created gives XCB_ATOM_NONE instead of a new
  // atom; a failed reply also gives NONE.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window property's bytes (at most `longs` 32-bit units); empty when unset.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, std::uint32_t longs) {
  // An unknown atom gives an empty string without a round trip to the server.
  if (name == XCB_ATOM_NONE) return {};
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, longs), nullptr), &std::free);
  // A reply type of NONE means the window has no such property.
  if (!reply || reply->type == XCB_ATOM_NONE) return {};
  const int length = xcb_get_property_value_length(reply.get());
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
}

// Cuts to limit bytes, then at the first NUL, then trims blanks and tabs at both ends; all-blank
// text gives an empty string.
std::string trimmed(std::string s, std::size_t limit) {
  if (s.size() > limit) s.resize(limit);
  const std::size_t end = s.find('\0');
  if (end != std::string::npos) s.resize(end);
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::vector<std::string>> ListRunningApplications() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  // Wayland sessions give nullopt even when DISPLAY is also set.
  if (std::getenv("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0)) return std::nullopt;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  Connection conn;
  int screenNumber = 0;
  conn.c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(conn.c)) return std::nullopt;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.c));
  // Steps to the screen that xcb_connect chose; a number past the last screen gives nullopt.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;
  const xcb_window_t root = it.data->root;

  const xcb_atom_t clientList = atom(conn.c, "_NET_CLIENT_LIST");
  const xcb_atom_t netName = atom(conn.c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = atom(conn.c, "UTF8_STRING");
  const xcb_atom_t netPid = atom(conn.c, "_NET_WM_PID");
  // Reads up to 16384 window ids from the root's client list.
  const std::string list = property(conn.c, root, clientList, XCB_ATOM_WINDOW, 16384);
  if (list.empty()) return std::nullopt;  // no window manager keeps the list

  std::vector<std::string> entries;
  // Each id is copied out with memcpy because the string's bytes need not be aligned for
  // xcb_window_t.
  const std::size_t count = list.size() / sizeof(xcb_window_t);
  for (std::size_t i = 0; i < count; ++i) {
    xcb_window_t w;
    std::memcpy(&w, list.data() + i * sizeof w, sizeof w);
    const std::string pid = property(conn.c, w, netPid, XCB_ATOM_CARDINAL, 1);
    // Windows whose _NET_WM_PID equals this process are skipped; windows without a 4-byte PID are
    // kept.
    if (pid.size() == 4) {
      std::uint32_t p;
      std::memcpy(&p, pid.data(), 4);
      if (p == std::uint32_t(getpid())) continue;  // this program's own windows
    }
    std::string text = property(conn.c, w, netName, utf8, 64);
    // Falls back to the older WM_NAME when _NET_WM_NAME is unset; windows with no title are left
    // out.
    if (text.empty()) text = property(conn.c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 64);
    text = trimmed(text, 128);
    if (text.empty()) continue;
    // WM_CLASS holds the instance name and then the class name.
    const std::string wmClass = property(conn.c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
    const std::size_t nul = wmClass.find('\0');
    // The class is the part after the first NUL, so "xterm\0XTerm\0" gives XTerm; without a NUL
    // the whole value is used.
    const std::string cls = trimmed(nul == std::string::npos ? wmClass : wmClass.substr(nul + 1), 128);
    entries.push_back(text + "  (" + cls + ")");
  }
  return entries;
}

}  // namespace qvx
