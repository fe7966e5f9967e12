/*
 * Builds the support report as a list of text lines. CurrentReportInputs gathers this process's
 * settings, paths and window list. BuildConfigurationReport turns those inputs into sections in a
 * fixed order: product, environment, serial devices and port mapping, settings, other
 * applications, then the two session logs. System facts come from uname and from files under the
 * etc, proc and roots paths of TReportInputs, so the inputs decide where they are read.
 * SaveLinesCrLf writes the finished lines to disk.
 */
#include "diag/ConfigurationReport.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "common/PortDevices.h"
#include "common/ProgramDirectory.h"
#include "common/Version.h"
#include "diag/SessionLog.h"
#include "settings/FaxClassNames.h"

namespace qvx {

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A tab separates the padded label from its value.
std::string labelled(const std::string& label, const std::string& value) { return label + "\t" + value; }
std::string yesNo(bool b) { return b ? "Yes" : "No"; }
std::string str(const QString& s) { return s.toStdString(); }

// Whole numbers with the user's thousands separators (a "C" locale groups
// with commas as well).
std::string grouped(long long n) {
  QLocale locale = QLocale::system();
  // Resetting the options keeps the group separator on, so 1234567 reads 1,234,567 in an English
  // locale.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return str(locale.toString(n));
}

std::vector<std::string> readLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // A trailing CR is stripped, so files with CR LF line ends read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// KEY=value or KEY="value" files (/etc/os-release, /etc/default/locale).
std::map<std::string, std::string> readAssignments(const fs::path& file) {
  std::map<std::string, std::string> values;
  for (std::string line : readLines(file)) {
    const std::size_t eq = line.find('=');
    // Lines without '=' and comment lines are skipped; an empty line already fails the find, so
    // line[0] is only read when the line has characters.
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string v = line.substr(eq + 1);
    // Matching quotes of either kind are removed, so NAME="Debian" gives Debian; a lone or
    // mismatched quote stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    // A repeated key keeps its last value.
    values[line.substr(0, eq)] = v;
  }
  return values;
}

// /proc/meminfo in bytes.
std::map<std::string, long long> readMeminfo(const fs::path& file) {
  std::map<std::string, long long> values;
  for (const std::string& line : readLines(file)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Lines whose value does not start with a number are dropped silently.
    try {
      // stoll skips leading blanks and stops at the unit, so "MemTotal:  16384 kB" gives 16384,
      // then 16777216 bytes.
      long long v = std::stoll(line.substr(colon + 1));
      if (line.find("kB") != std::string::npos) v *= 1024;
      values[line.substr(0, colon)] = v;
    } catch (const std::exception&) {
    }
  }
  return values;
}

std::string systemName(const TReportInputs& in) {
  // Falls back to plain "Linux" when os-release has no PRETTY_NAME; uname's name, release and
  // machine are appended only when the call succeeds.
  std::string name = readAssignments(in.etc / "os-release")["PRETTY_NAME"];
  if (name.empty()) name = "Linux";
  utsname u{};
  if (uname(&u) == 0)
    name += std::string(" (kernel ") + u.sysname + " " + u.release + " " + u.machine + ")";
  return name;
}

std::string processor(const TReportInputs& in) {
  std::string model;
  int count = 0;
  for (const std::string& line : readLines(in.proc / "cpuinfo")) {
    // Each "processor" line counts one logical CPU, and only the first "model name" line supplies
    // the model.
    if (line.rfind("processor", 0) == 0) ++count;
    if (model.empty() && line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      // Skips the colon and the blank after it.
      if (colon != std::string::npos) model = line.substr(colon + 2);
    }
  }
  utsname u{};
  std::string text = "Processor:  " + std::string(uname(&u) == 0 ? u.machine : "");
  if (!model.empty()) text += " " + model;
  // The processor count is shown only when there is more than one.
  if (count > 1) text += " (" + std::to_string(count) + " processors)";
  return text;
}

long long colourCount(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 15: return 32768;
    case 16: return 65535;
    case 24:
    case 32: return 16777216;
    // Depths not listed are returned as they are.
    default: return bitsPerPixel;
  }
}

std::string totalAvailable(long long total, long long available) {
  return "Total: " + grouped(total) + ";    Available: " + grouped(available);
}

// The locale the system starts sessions with (Debian's /etc/default/locale,
// else /etc/locale.conf), or "C".
QLocale systemLocale(const TReportInputs& in) {
  // The first file with a non-empty LANG wins.
  for (const char* file : {"default/locale", "locale.conf"}) {
    const std::string lang = readAssignments(in.etc / file)["LANG"];
    // The codeset after the dot is cut, so en_GB.UTF-8 gives en_GB.
    if (!lang.empty()) return QLocale(QString::fromStdString(lang.substr(0, lang.find('.'))));
  }
  return QLocale::c();
}

void environmentLines(const TReportInputs& in, Lines& out) {
  out.push_back(labelled("System:      ", systemName(in)));
  out.push_back(labelled("CPU:         ", processor(in)));
  out.push_back(labelled("Video:       ", std::to_string(in.screen.width) + " x " + std::to_string(in.screen.height) +
                                             " x " + grouped(colourCount(in.screen.depth)) + " colors"));
  // Only 96 and 120 dpi have names; any other value counts as custom.
  out.push_back(labelled("Font:        ", in.screen.dpi == 96    ? "Small Fonts in use"
                                           : in.screen.dpi == 120 ? "Large Fonts in use"
                                                                  : "Custom font size in use"));
  std::map<std::string, long long> mem = readMeminfo(in.proc / "meminfo");
  const long long total = mem["MemTotal"], available = mem["MemAvailable"];
  // Load is the share of memory in use: 8 GiB total with 2 GiB available gives 75%. The line is
  // skipped when MemTotal is missing, which also avoids dividing by zero.
  if (total > 0) out.push_back(labelled("Memory Load: ", std::to_string((total - available) * 100 / total) + "%"));
  out.push_back(labelled("Phys Memory: ", totalAvailable(total, available)));
  out.push_back(labelled("Page File:   ", totalAvailable(mem["SwapTotal"], mem["SwapFree"])));
  // Available virtual memory is CommitLimit less Committed_AS, clamped at zero because committed
  // memory can exceed the limit.
  const long long commitLimit = mem["CommitLimit"];
  out.push_back(labelled("Virt Memory: ",
                         totalAvailable(commitLimit, std::max(0LL, commitLimit - mem["Committed_AS"]))));
  // The user locale is this process's; the system locale comes from the system's locale files.
  const QLocale user = QLocale::system(), system = systemLocale(in);
  auto both = [](const QString& u, const QString& s) { return "User: " + str(u) + ";    System: " + str(s); };
  out.push_back(labelled("Language:    ", both(QLocale::languageToString(user.language()),
                                               QLocale::languageToString(system.language()))));
  auto country = [](const QLocale& l) {
    const QString code = QLocale::territoryToCode(l.territory());
    // A locale without a territory code shows "none".
    return code.isEmpty() ? QString("none") : code;
  };
  out.push_back(labelled("Country:     ", both(country(user), country(system))));
  out.push_back(labelled("Date Format: ", "Short: " + str(user.dateFormat(QLocale::ShortFormat)) +
                                              ";    Long: " + str(user.dateFormat(QLocale::LongFormat))));
  out.push_back(labelled("Time Format: ", "Short: " + str(user.timeFormat(QLocale::ShortFormat)) +
                                              ";    Long: " + str(user.timeFormat(QLocale::LongFormat))));
}

// The serial devices with what udev knows of them, and which device each
// COM port opens.
void serialDeviceLines(const TReportInputs& in, Lines& out) {
  out.push_back("[Serial Devices]");
  out.push_back("");
  // Devices are found under in.roots; a blank line separates entries, and empty fields are left
  // out.
  const std::vector<TSerialDevice> devices = FindSerialDevices(in.roots);
  if (devices.empty()) out.push_back("none found");
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const TSerialDevice& d = devices[i];
    if (i > 0) out.push_back("");
    out.push_back(labelled("Device:               ", d.device));
    if (!d.byId.empty()) out.push_back(labelled("Stable Name:          ", d.byId));
    if (!d.vendor.empty()) out.push_back(labelled("Vendor:               ", d.vendor));
    if (!d.model.empty()) out.push_back(labelled("Model:                ", d.model));
    if (!d.driver.empty()) out.push_back(labelled("Driver:               ", d.driver));
  }
  out.push_back("");
  out.push_back("[Ports]");
  out.push_back("");
  const std::map<int, std::string> mapped = portDevices();
  // Ports 1 to 6 are always listed with the device each opens; a port with any entry in the
  // mapping is marked as set in QVX.INI, even an empty entry that falls back to the default
  // device.
  for (int n = 1; n <= 6; ++n) {
    const std::string label = "Com " + std::to_string(n) + ":                ";
    out.push_back(labelled(label, portDevice(n) + (mapped.count(n) ? "  (set in QVX.INI)" : "")));
  }
}

void settingsLines(const TReportInputs& in, Lines& out) {
  const TQvxSettings& s = in.settings;
  // ToneOrPulse 0 is tone, 1 is pulse and any other value is unknown.
  const std::string tone = s.ToneOrPulse == 0 ? "Tone" : s.ToneOrPulse == 1 ? "Pulse" : "unknown";
  std::string dir = in.programDir.string();
  // The program path always ends with a slash, so /home/u/Quorvex becomes /home/u/Quorvex/.
  if (dir.empty() || dir.back() != '/') dir += '/';
  // Groups print in this order, each heading followed by its labelled lines; the COM port shows
  // one above the stored ComPort, so 0 reads 1.
  const std::pair<const char*, std::vector<std::pair<const char*, std::string>>> groups[] = {
      {"{general}",
       {{"COM Port:             ", std::to_string(s.ComPort + 1)},
        {"Tone/Pulse:           ", tone},
        {"Reset String          ", s.ResetString},
        {"Post Reset String:    ", s.AfterString}}},
      {"{sending}",
       {{"Fax Class:            ", FaxClassName(s.FaxClass)},
        {"Max BPS:              ", std::to_string(s.MaximumBPS)},
        {"Modem Init:           ", s.InitString},
        {"ECM:                  ", yesNo(s.ECM)},
        {"Dial Prefix:          ", s.DialPrefix},
        {"Dial Suffix:          ", s.DialSuffix},
        {"Dial Attempts:        ", std::to_string(s.DialAttempts)},
        {"Retry Wait:           ", std::to_string(s.RetryWait)},
        {"Blind Dial:           ", yesNo(s.BlindDial)},
        {"Ignore Busy:          ", yesNo(s.IgnoreBusy)},
        {"Renegotiate Between:  ", yesNo(s.RenegotiateBetween)},
        {"Alternate header font ", yesNo(s.UseAlternateHeaderFont)},
        {"Larger send buffer    ", yesNo(s.GlobalLargerSendBuffer)}}},
      {"{receiving}",
       {{"Receive Fax Class:    ", FaxClassName(s.FaxClassReceive)},
        {"Receive Max BPS:      ", std::to_string(s.MaximumBPSReceive)},
        {"Receive Init String:  ", s.InitStringReceive},
        {"Answer On Ring:       ", std::to_string(s.AnswerOnRing)},
        {"Receive Startup:      ", yesNo(s.AtStartup)},
        {"ECM Receive:          ", yesNo(s.ECMReceive)},
        {"WAV File:             ", s.Wav},
        {"Print On Receipt:     ", yesNo(s.PrintOnReceipt)},
        {"Printer (POR):        ", s.PrintOnReceiptPrinter},
        {"Alternate naming rec  ", yesNo(s.GlobalUseAlternateNamingRec)},
        {"Larger rec buffer     ", yesNo(s.GlobalLargerReceiveBuffer)}}},
      {"{misc}",
       {{"SM56 Fix              ", yesNo(s.UseMotorolaSM56Fix)},
        {"RAGE MOBILITY FIX     ", yesNo(s.ImposeWaitBeforePrinting)},
        {"ShowHint:             ", yesNo(s.HintsOn)},
        {"Disable Prefix:       ", yesNo(s.PrefixDisable)},
        {"Program Path          ", dir}}},
      {"{printing}",
       {{"Print Multi           ", yesNo(in.printOptions.MultiPage)},
        {"Print Header          ", yesNo(in.printOptions.Header)},
        {"Print Footer          ", yesNo(in.printOptions.Footer)},
        {"Print Stretch         ", yesNo(in.printOptions.Stretch)}}},
  };
  for (const auto& [heading, lines] : groups) {
    out.push_back(heading);
    for (const auto& [label, value] : lines) out.push_back(labelled(label, value));
  }
}

void sessionLogLines(const fs::path& file, const char* heading, Lines& out) {
  std::error_code ec;
  // A missing log adds no section; an existing log that cannot be read still gives its heading
  // with no lines.
  if (!fs::exists(file, ec)) return;
  out.push_back("");
  out.push_back(heading);
  out.push_back("");
  for (const std::string& line : readLines(file)) out.push_back(line);
  out.push_back("");
}

// The build date, a constant of the build.
QDate buildDate() {
  // __DATE__ pads one-digit days with an extra blank, and simplified() collapses runs of blanks so
  // the single-space format parses.
  return QDate::fromString(QString(__DATE__).simplified(), "MMM d yyyy");
}

}  // namespace

TReportInputs CurrentReportInputs(const TScreenFacts& screen, const TPrintOptions& printOptions) {
  TReportInputs in;
  in.screen = screen;
  // Settings, the settings file path and the program directory are read at call time;
  // programDirectory throws when it must create the directory and cannot.
  in.settings = QvxSettings();
  in.printOptions = printOptions;
  in.settingsFile = settingsFilePath();
  in.programDir = programDirectory();
  // Returns nullopt off X11, which leaves the applications section out of the report.
  in.runningApplications = ListRunningApplications();
  return in;
}

std::vector<std::string> BuildConfigurationReport(const TReportInputs& in) {
  const QLocale locale = QLocale::system();
  Lines out;
  // The report opens with today's date in the user's long format.
  out.push_back(str(locale.toString(QDate::currentDate(), QLocale::LongFormat)));
  out.push_back("");
  out.push_back("[Product]");
  out.push_back(labelled("Program:     ", "Quorvex"));
  out.push_back(labelled("Version:     ", kVersionText));
  out.push_back(labelled("Build Date:  ", str(locale.toString(buildDate(), QLocale::ShortFormat))));
  out.push_back("");
  out.push_back("[Environment]");
  environmentLines(in, out);
  out.push_back("");
  serialDeviceLines(in, out);
  out.push_back("");
  out.push_back("");
  out.push_back("[" + in.settingsFile.string() + "]");
  out.push_back("");
  settingsLines(in, out);
  out.push_back("");
  // This section appears only when there is a window list, and its entries are filtered and sorted
  // first.
  if (in.runningApplications) {
    out.push_back("[Other Running Applications (Window, Window Class)]");
    out.push_back("");
    for (const std::string& entry : FilterRunningApplications(*in.runningApplications)) out.push_back(entry);
  }
  // Both logs are read from in.programDir under the same names that the session logs are written
  // to.
  sessionLogLines(in.programDir / "Lastsend.log", "[Last Send Session]", out);
  sessionLogLines(in.programDir / "Lastrec.log", "[Last Receive Session]", out);
  return out;
}

std::vector<std::string> FilterRunningApplications(std::vector<std::string> entries) {
  // An entry is dropped when it contains any of these words (case-sensitive) or contains ORBITALIS
  // in any case.
  static const char* const kOwn[] = {"TConfigurationInfo",    "TInputQueryForm", "TStandardFaxPrinterStatusDisplay",
                                     "TStartingFaxForm",      "OleDdeWndClass",  "OleMainThreadWndClass",
                                     "Quorvex"};
  auto own = [](const std::string& e) {
    for (const char* word : kOwn)
      if (e.find(word) != std::string::npos) return true;
    std::string upper = e;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper.find("ORBITALIS") != std::string::npos;
  };
  entries.erase(std::remove_if(entries.begin(), entries.end(), own), entries.end());
  // Sorting is by byte value, so upper-case letters sort before lower-case ones.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string SaveLinesCrLf(const std::vector<std::string>& lines, const fs::path& file) {
  fs::path temp = file;
  // The temporary name adds the process id, so report.txt becomes report.txt.tmp1234 and two
  // processes saving at once do not share a file.
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    out.flush();
    // A failed open or write removes the temporary file and returns the errno text, leaving the
    // target untouched.
    if (!out) {
      const std::string why = std::strerror(errno);
      std::error_code ec;
      fs::remove(temp, ec);
      return why;
    }
  }
  std::error_code ec;
  // rename replaces the target in one step on the same file system, so a reader sees either the
  // old file or the new one, never a partial file.
  fs::rename(temp, file, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(temp, ec);
    return why;
  }
  // An empty string means success.
  return {};
}

}  // namespace qvx
