/*
 * Tests loading and saving the program settings: defaults without a file, receive keys that fall
 * back to their send keys, integer parsing with a fallback, a save that writes every key and a
 * version entry while keeping unknown ones, the fax class and rate tables, and the print options.
 * LoadSettings and SaveSettings work on QVX.INI in the temporary home from TempHome and also set
 * process-wide switches and port devices.
 */
#include <gtest/gtest.h>

#include "common/PortDevices.h"
#include "common/ProcessSwitches.h"
#include "settings/FaxClassNames.h"
#include "settings/PrintOptions.h"
#include "settings/Settings.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using namespace qvx;

TEST(Settings, FirstStartWithoutFileGivesDefaults) {
  test::TempHome home;
  LoadSettings();
  const TQvxSettings& s = QvxSettings();
  EXPECT_EQ(s.ComPort, -1);
  EXPECT_EQ(s.FaxClass, 1);
  EXPECT_EQ(s.FaxClassReceive, 1);
  EXPECT_EQ(s.MaximumBPS, 9600);
  EXPECT_EQ(s.MaximumBPSReceive, 9600);
  EXPECT_EQ(s.DialAttempts, 3);
  EXPECT_EQ(s.RetryWait, 60);
  EXPECT_EQ(s.AnswerOnRing, 1);
  EXPECT_TRUE(s.HintsOn);
  EXPECT_EQ(s.PrintOnReceiptPrinter, "Default Windows Printer");
  EXPECT_EQ(s.FontName, "Arial");
  EXPECT_EQ(s.FontSize, 10);
  // Loading alone never creates the settings file.
  EXPECT_FALSE(fs::exists(settingsFilePath()));  // created by the first save
}

TEST(Settings, ReceiveKeysDefaultToSendKeys) {
  IniFile ini;
  ini.writeString("Modem", "InitString", "ATX3");
  ini.writeInteger("Modem", "FaxClass", 2);
  ini.writeInteger("Modem", "MaximumBPS", 14400);
  ini.writeBool("Dialing", "ECM", true);
  ini.writeInteger("Modem", "MaximumBPSReceive", 4800);
  // Receive keys missing from the file take the value of the matching send key; MaximumBPSReceive
  // is present and keeps 4800.
  TQvxSettings s = readSettings(ini);
  EXPECT_EQ(s.InitStringReceive, "ATX3");
  EXPECT_EQ(s.FaxClassReceive, 2);
  EXPECT_TRUE(s.ECMReceive);
  EXPECT_EQ(s.MaximumBPSReceive, 4800);  // present keys win

  IniFile out;
  writeSettings(s, out);
  // Both keys are written, so the saved file no longer depends on the fallback.
  EXPECT_EQ(out.value("Modem", "InitStringReceive"), "ATX3");
  EXPECT_EQ(out.value("Modem", "InitString"), "ATX3");
}

TEST(Settings, IntegerValuesHexAndLetters) {
  struct Case { const char* text; int expected; };
  // Hex with either case of prefix is accepted; text that is not a number, and an empty value,
  // give the default of 3.
  for (Case c : {Case{"0xA", 10}, Case{"0X0a", 10}, Case{"5", 5}, Case{"abc", 3}, Case{"", 3}}) {
    IniFile ini;
    ini.writeString("Dialing", "DialAttempts", c.text);
    EXPECT_EQ(readSettings(ini).DialAttempts, c.expected) << c.text;
  }
}

TEST(Settings, SaveWritesWholeSetAndVersionAndKeepsForeignEntries) {
  test::TempHome home;
  test::writeFile(home.path() / "QVX.INI",
                  "[Ports]\r\nCOM3=/dev/ttyACM0\r\n[Vendor]\r\nSecret=42\r\n[Modem]\r\nOdd=yes\r\n"
                  "[Other]\r\nUseMotorolaSM56Fix=1\r\nImposeWaitBeforePrinting=1\r\n");
  LoadSettings();
  // The two [Other] flags set these process-wide switches on load.
  EXPECT_TRUE(SerialPollingSwitch);
  EXPECT_TRUE(PrintWaitSwitch);
  EXPECT_EQ(portDevice(3), "/dev/ttyACM0");
  QvxSettings().UseMotorolaSM56Fix = false;
  QvxSettings().ResetString = "AT&F";
  SaveSettings();
  // Saving with that [Other] flag cleared turns SerialPollingSwitch off as well.
  EXPECT_FALSE(SerialPollingSwitch);
  EXPECT_TRUE(PrintWaitSwitch);  // only a load changes the print wait switch

  IniFile saved(home.path() / "QVX.INI");
  EXPECT_EQ(saved.value("Version", "Version"), "2.9w");
  EXPECT_EQ(saved.value("Vendor", "Secret"), "42");
  EXPECT_EQ(saved.value("Modem", "Odd"), "yes");
  EXPECT_EQ(saved.value("Ports", "COM3"), "/dev/ttyACM0");
  EXPECT_EQ(saved.value("Resetting", "String"), "AT&F");
  EXPECT_EQ(saved.value("Dialing", "Timeout"), "60");
  EXPECT_EQ(saved.value("Hints", "On"), "1");
  EXPECT_EQ(saved.value("Other", "UseMotorolaSM56Fix"), "0");
  EXPECT_EQ(saved.keys("Other").size(), 6u);

  // The Version key is never read back into the copy.
  test::writeFile(home.path() / "QVX.INI", "[Version]\r\nVersion=1.0\r\n");
  LoadSettings();
  SaveSettings();
  // An older Version value in the file is replaced by the program's own on save.
  EXPECT_EQ(IniFile(home.path() / "QVX.INI").value("Version", "Version"), "2.9w");
  // Clears the port mapping loaded from [Ports] so COM3 does not carry over to later tests.
  setPortDevices({});
}

TEST(Settings, FaxClassNamesAndRates) {
  EXPECT_EQ(FaxClassName(0), "AutoDetect");
  EXPECT_EQ(FaxClassName(1), "Class 1");
  EXPECT_EQ(FaxClassName(2), "Class 2");
  EXPECT_EQ(FaxClassName(3), "Class 2.0");
  // Values outside 0 to 3 give "unknown" as a name and fcUnknown as a class.
  EXPECT_EQ(FaxClassName(4), "unknown");
  EXPECT_EQ(FaxClassName(-1), "unknown");
  EXPECT_EQ(FaxClassFromSetting(0), fcDetect);
  EXPECT_EQ(FaxClassFromSetting(3), fcClass2_0);
  EXPECT_EQ(FaxClassFromSetting(7), fcUnknown);
  const int rates[] = {2400, 4800, 7200, 9600, 12000, 14400};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(RateFromPosition(i), rates[i]);
    EXPECT_EQ(PositionFromRate(rates[i]), i);
  }
  // Positions outside 0 to 5 fall back to 9600, and a rate not in the table maps to position 3,
  // the place of 9600.
  EXPECT_EQ(RateFromPosition(6), 9600);
  EXPECT_EQ(RateFromPosition(-1), 9600);
  EXPECT_EQ(PositionFromRate(9601), 3);
  EXPECT_EQ(PositionFromRate(33600), 3);
}

TEST(Settings, PrintOptionsRoundTrip) {
  test::TempHome home;
  TPrintOptions o = LoadPrintOptions();
  // Without a file every option is off.
  EXPECT_FALSE(o.MultiPage || o.Header || o.Footer || o.Stretch);
  o.Header = true;
  o.Stretch = true;
  SavePrintOptions(o);
  IniFile ini(home.path() / "QVX.INI");
  EXPECT_EQ(ini.value("Printing", "Header"), "1");
  // Options are stored as 1 or 0, and untouched ones are written too.
  EXPECT_EQ(ini.value("Printing", "MultiPage"), "0");
  TPrintOptions back = LoadPrintOptions();
  EXPECT_TRUE(back.Header && back.Stretch && !back.MultiPage && !back.Footer);
}
