// The configuration report's lines over a made-up system and settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/PortDevices.h"
#include "diag/ConfigurationReport.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

// Every input of the report points at files under a temporary home, so the system facts come from
// the text written in SetUp rather than from the running machine; each test then adjusts in before
// calling report().
class ConfigurationReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colour depth of 24 appears in the expected Video line as 2^24 = 16,777,216 colours.
    in.screen = {1280, 1024, 24, 96};
    in.settingsFile = home.path() / "QVX.INI";
    in.programDir = home.path();
    // These device roots are never created, and the test expects a 'none found' line.
    in.roots = {home.path() / "dev", home.path() / "sys", home.path() / "udev"};
    in.etc = home.path() / "etc";
    in.proc = home.path() / "proc";
    fs::create_directories(in.etc);
    fs::create_directories(in.proc);
    writeFile(in.etc / "os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // Figures are in kB. The expected Phys Memory line shows MemTotal 8,000,000 × 1024 =
    // 8,192,000,000 and MemAvailable 2,000,000 × 1024 = 2,048,000,000. The expected 75% load
    // equals (8,000,000 − 2,000,000) / 8,000,000.
    writeFile(in.proc / "meminfo",
              "MemTotal:        8000000 kB\nMemFree:         1000000 kB\nMemAvailable:    2000000 kB\n"
              "SwapTotal:       1000000 kB\nSwapFree:         500000 kB\nCommitLimit:     5000000 kB\n"
              "Committed_AS:    3000000 kB\n");
    writeFile(in.proc / "cpuinfo", "processor\t: 0\nmodel name\t: Test CPU 3000\nprocessor\t: 1\n");
  }
  // Clears the port mapping a test set, so the next test sees no leftover Com 1 device.
  void TearDown() override { setPortDevices({}); }
  std::vector<std::string> report() const { return BuildConfigurationReport(in); }
  // Returns the index of the first equal line, or lines.size() when there is none, which the tests
  // treat as absent.
  static std::size_t find(const std::vector<std::string>& lines, const std::string& line) {
    return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }
  TempHome home;
  TReportInputs in;
};

TEST_F(ConfigurationReportTest, SectionsInOrderWithSystemFactsAndSettings) {
  // ComPort 2 is expected to print as 'COM Port: 3', FaxClass 3 as 'Class 2.0', and ToneOrPulse 7
  // as 'unknown'.
  in.settings.ComPort = 2;
  in.settings.FaxClass = 3;
  in.settings.ToneOrPulse = 7;
  in.settings.ECM = true;
  in.settings.DialPrefix = "9,";
  in.printOptions.Header = true;
  // Com 1 is mapped to a device and is expected with the '(set in QVX.INI)' note, while the
  // unmapped Com 2 shows /dev/ttyS1.
  setPortDevices({{1, "/dev/ttyACM0"}});
  in.runningApplications = std::vector<std::string>{"xterm  (XTerm)", "Quorvex   (quorvex)",
                                                    "Configuration Information  (TConfigurationInfo)",
                                                    "Calculator  (Gnome-calculator)"};
  const std::vector<std::string> lines = report();
  const std::string order[] = {"[Product]", "[Environment]", "[Serial Devices]", "[Ports]",
                               "[" + in.settingsFile.string() + "]", "{general}", "{sending}", "{receiving}",
                               "{misc}", "{printing}", "[Other Running Applications (Window, Window Class)]"};
  // Each heading must exist and sit at or after the previous one, which fixes the order of the
  // sections.
  std::size_t last = 0;
  for (const std::string& heading : order) {
    const std::size_t at = find(lines, heading);
    ASSERT_LT(at, lines.size()) << heading;
    EXPECT_GE(at, last) << heading;
    last = at;
  }
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "Program:     \tQuorvex");
  EXPECT_EQ(lines[4], "Version:     \t2.9w");
  for (const std::string& line :
       {std::string("Video:       \t1280 x 1024 x 16,777,216 colors"), std::string("Font:        \tSmall Fonts in use"),
        std::string("Memory Load: \t75%"), std::string("none found"),
        std::string("Com 1:                \t/dev/ttyACM0  (set in QVX.INI)"),
        std::string("Com 2:                \t/dev/ttyS1"), std::string("COM Port:             \t3"),
        std::string("Tone/Pulse:           \tunknown"), std::string("Fax Class:            \tClass 2.0"),
        std::string("ECM:                  \tYes"), std::string("Dial Prefix:          \t9,"),
        std::string("Program Path          \t") + home.path().string() + "/",
        std::string("Print Header          \tYes"), std::string("Print Footer          \tNo")})
    EXPECT_LT(find(lines, line), lines.size()) << line;
  // Lines with run-time content, such as the kernel version and CPU details, are matched by their
  // prefix only.
  const auto starts = [&](const std::string& prefix) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_NE(starts("System:      \tDebian GNU/Linux 12 (bookworm) (kernel Linux "), lines.end());
  EXPECT_NE(starts("CPU:         \tProcessor:  "), lines.end());
  EXPECT_NE(starts("Phys Memory: \tTotal: 8,192,000,000;    Available: 2,048,000,000"), lines.end());
  // The program's own windows are not other applications; the rest sorted.
  const std::size_t apps = find(lines, "[Other Running Applications (Window, Window Class)]");
  // The list starts two lines after its heading. 'Quorvex   (quorvex)' and the TConfigurationInfo
  // window are gone, and the rest is sorted with Calculator before xterm.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + long(apps) + 2, lines.end()),
            (std::vector<std::string>{"Calculator  (Gnome-calculator)", "xterm  (XTerm)"}));
}

TEST_F(ConfigurationReportTest, SessionLogsCloseTheReportWhenPresent) {
  // With no Lastrec.log and no window list, the report ends with the Print Stretch line and one
  // blank line.
  in.runningApplications.reset();  // no window list: the section is left out
  std::vector<std::string> lines = report();
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "Print Stretch         \tNo");
  EXPECT_EQ(find(lines, "[Other Running Applications (Window, Window Class)]"), lines.size());

  // Once the receive log exists, its CR LF lines are appended under a Last Receive Session heading
  // and closed by a blank line. With no Lastsend.log there is no send section.
  writeFile(home.path() / "Lastrec.log", "Start:Monday\r\nFinish: Monday\r\n");
  lines = report();
  EXPECT_EQ(find(lines, "[Last Send Session]"), lines.size());
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"", "[Last Receive Session]", "", "Start:Monday", "Finish: Monday", ""}));
}

// The filter drops entries matching 'Quorvex', the TStartingFaxForm and OleMainThreadWndClass
// classes, and 'Orbitalis Fax'. It keeps the lowercase 'quorvex' title and sorts what remains:
// Editor, Mail, quorvex.
TEST(RunningApplications, OwnWindowsAndHelpersAreDropped) {
  const std::vector<std::string> kept = FilterRunningApplications(
      {"Mail  (Thunderbird)", "Quorvex   (quorvex)", "Fax  (TStartingFaxForm)", "x  (OleMainThreadWndClass)",
       "Orbitalis Fax  (x)", "quorvex  (lowercase is someone else)", "Editor  (Gedit)"});
  EXPECT_EQ(kept, (std::vector<std::string>{"Editor  (Gedit)", "Mail  (Thunderbird)",
                                            "quorvex  (lowercase is someone else)"}));
}

TEST(SaveLinesCrLf, WritesCrLfAndKeepsTheOldFileOnFailure) {
  TempHome home;
  const fs::path file = home.path() / "ConfigInfo.txt";
  // An empty return means success, and each line, including the empty one, ends with CR LF.
  EXPECT_EQ(SaveLinesCrLf({"a\tb", "", "c"}, file), "");
  EXPECT_EQ(readFile(file), "a\tb\r\n\r\nc\r\n");
  // A missing parent directory gives a non-empty error message and is not created.
  EXPECT_NE(SaveLinesCrLf({"x"}, home.path() / "missing" / "ConfigInfo.txt"), "");
  EXPECT_FALSE(fs::exists(home.path() / "missing"));
}

}  // namespace
}  // namespace qvx::test
