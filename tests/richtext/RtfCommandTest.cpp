// qvxfax rtf on bad input: a message and a non-zero exit.
#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

// Runs "qvxfax rtf" on a truncated RTF file and on a missing file; giving neither --text nor -o
// exits with 2, and the read failures exit with 1.
TEST(QvxfaxRtf, BadInputGivesAMessageAndANonZeroExit) {
  TempHome home;
  const std::string dir = home.path().string();
  writeFile(home.path() / "cut.rtf", "{\\rtf1\\ansi {\\b cut");
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {dir + "/cut.rtf --text", 1, "damaged RTF: the text ends inside a group"},
      {dir + "/missing.rtf --text", 1, "cannot read"},
      {dir + "/cut.rtf", 2, "say --text or -o OUT.rtf"},
      {dir + "/cut.rtf --text -o " + dir + "/out.rtf", 1, "damaged RTF"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runProgram(std::string(QVXFAX_PATH) + " rtf " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
  }
  // The damaged input fails before anything is written, so the -o run must leave no out.rtf
  // behind.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "out.rtf"));
}

}  // namespace
}  // namespace qvx::test
