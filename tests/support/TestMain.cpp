// The main of every test program: Qt draws offscreen, and the data directory
// is a private temporary one unless the caller chose one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string home = (std::filesystem::temp_directory_path() / "qvx-test-home-XXXXXX").string();
  bool ownHome = !std::getenv("QUORVEX_HOME") && mkdtemp(home.data());
  if (ownHome) setenv("QUORVEX_HOME", home.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::error_code ec;
  if (ownHome) std::filesystem::remove_all(home, ec);
  return result;
}
