/*
 * Checks where the program directory is placed and that it is created: QUORVEX_HOME wins and gets
 * a receive folder, otherwise XDG_DATA_HOME or HOME/.local/share is used, and an uncreatable path
 * throws.
 */
#include <gtest/gtest.h>

#include "common/ProgramDirectory.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using namespace qvx;

TEST(ProgramDirectory, QuorvexHomeIsCreatedWithReceiveFolder) {
  test::TempHome home;
  fs::path dir = home.path() / "nested" / "data";
  setenv("QUORVEX_HOME", dir.c_str(), 1);
  // The earlier result is dropped here, so programDirectory looks at the new QUORVEX_HOME instead
  // of returning a directory found before.
  resetProgramDirectory();
  EXPECT_EQ(programDirectory(), dir);
  EXPECT_TRUE(fs::is_directory(dir / "receive"));
  EXPECT_EQ(receiveDirectory(), dir / "receive");
}

TEST(ProgramDirectory, XdgDefaultWithoutHomeVariable) {
  test::TempHome home;
  unsetenv("QUORVEX_HOME");
  setenv("XDG_DATA_HOME", (home.path() / "xdg").c_str(), 1);
  // The test binary's own directory holds neither QVX.INI nor QVX.DBF.
  EXPECT_EQ(resolveProgramDirectory(), home.path() / "xdg" / "Quorvex");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", home.path().c_str(), 1);
  // With XDG_DATA_HOME unset, the path is built from HOME instead.
  EXPECT_EQ(resolveProgramDirectory(), home.path() / ".local" / "share" / "Quorvex");
}

TEST(ProgramDirectory, UncreatableDirectoryThrows) {
  test::TempHome home;
  // A regular file in the middle of the path makes directory creation fail, which shows up as
  // std::filesystem::filesystem_error.
  test::writeFile(home.path() / "file", "x");
  setenv("QUORVEX_HOME", (home.path() / "file" / "sub").c_str(), 1);
  resetProgramDirectory();
  EXPECT_THROW(programDirectory(), fs::filesystem_error);
}
