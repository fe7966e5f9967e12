/*
 * Tests integer parsing for settings files and IniFile's reads and writes: lookups ignore the case
 * of sections and keys, and saving changes only the entries written while keeping comments,
 * unknown sections, the stored key spelling and the file's own line ends.
 */
#include <gtest/gtest.h>

#include "settings/IniFile.h"
#include "support/TempHome.h"

using namespace qvx;

TEST(IniFile, IntegersParseLikeTheSettingsFile) {
  struct Case { const char* text; std::optional<int> value; };
  // 0xFFFFFFFF wraps to -1 as a 32-bit value while 99999999999 overflows and is rejected; trailing
  // letters, a bare prefix or a bad hex digit also give no value.
  const Case cases[] = {
      {"10", 10}, {" 42 ", 42}, {"-1", -1}, {"0x0A", 10}, {"0XFF", 255}, {"0xFFFFFFFF", -1},
      {"ten", std::nullopt}, {"12abc", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt},
      {"0xG1", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseIniInteger(c.text), c.value) << c.text;
}

TEST(IniFile, LookupIgnoresCaseAndWritesKeepEverythingElse) {
  test::TempHome home;
  auto path = home.path() / "t.ini";
  test::writeFile(path, "; comment\r\n[Modem]\r\ncomport=2\r\nVendorKey=abc\r\n\r\n[Foreign]\r\nX = 1\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readInteger("MODEM", "ComPort", -1), 2);
  EXPECT_EQ(ini.readString("foreign", "x", ""), "1");
  EXPECT_TRUE(ini.readBool("Foreign", "X", false));
  ini.writeInteger("Modem", "COMPORT", 3);
  ini.writeString("Modem", "InitString", "ATM0");
  ini.writeString("New", "Key", "v");
  ASSERT_TRUE(ini.save());
  // The changed key keeps its stored spelling "comport", a new key goes after its section's last
  // entry and before the blank line, and a new section follows a blank line.
  EXPECT_EQ(test::readFile(path),
            "; comment\r\n[Modem]\r\ncomport=3\r\nVendorKey=abc\r\nInitString=ATM0\r\n\r\n"
            "[Foreign]\r\nX = 1\r\n\r\n[New]\r\nKey=v\r\n");
}

TEST(IniFile, UnixLineEndsStayUnix) {
  test::TempHome home;
  auto path = home.path() / "u.ini";
  test::writeFile(path, "[A]\nk=1\n");
  IniFile ini(path);
  ini.writeBool("A", "b", true);
  ini.save();
  // The added line uses the file's own "\n" ending, and true is written as 1.
  EXPECT_EQ(test::readFile(path), "[A]\nk=1\nb=1\n");
}
