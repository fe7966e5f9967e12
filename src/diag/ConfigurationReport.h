#pragma once
// The configuration report for support requests: the program's version, the
// Linux system facts, the serial devices and the [Ports] mapping, every
// setting, the other running applications and both session logs, as lines
// of text. The report window shows, copies and saves these lines.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "modem/SerialDevices.h"
#include "settings/PrintOptions.h"
#include "settings/Settings.h"

namespace qvx {

// What the window system knows of the screen (the caller asks Qt).
struct TScreenFacts {
  int width = 0, height = 0;
  int depth = 0;  // bits per pixel
  int dpi = 96;   // logical dots per inch
};

struct TReportInputs {
  TScreenFacts screen;
  TQvxSettings settings;
  TPrintOptions printOptions;  // as last loaded for a print dialog
  std::filesystem::path settingsFile;
  std::filesystem::path programDir;
  // Entries "window text  (window class)" of the other running applications;
  // nullopt leaves the section out (no window list to be had).
  std::optional<std::vector<std::string>> runningApplications;
  // Where system facts are read; tests point these elsewhere.
  TSystemRoots roots;
  std::filesystem::path etc = "/etc";
  std::filesystem::path proc = "/proc";
};

// The inputs of this process: the settings copy, QVX.INI's path, the program
// directory, the window list of the X11 desktop. The screen is the caller's.
TReportInputs CurrentReportInputs(const TScreenFacts& screen, const TPrintOptions& printOptions);

std::vector<std::string> BuildConfigurationReport(const TReportInputs& inputs);

// Drops the program's own windows and helpers from window list entries
// ("TConfigurationInfo", "Quorvex" ...) and sorts the rest.
std::vector<std::string> FilterRunningApplications(std::vector<std::string> entries);

// The top-level windows of the X11 desktop (_NET_CLIENT_LIST) other than
// this process's, as "text  (class)" entries; nullopt under Wayland, without
// a display or when the window manager keeps no client list.
std::optional<std::vector<std::string>> ListRunningApplications();

// Writes the lines with CR LF line ends through a temporary file renamed
// into place; "" on success, else why it failed (the old file stays).
std::string SaveLinesCrLf(const std::vector<std::string>& lines, const std::filesystem::path& file);

}  // namespace qvx
