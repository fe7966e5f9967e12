// qvxfax's fax image commands, run as a user would.
#include <gtest/gtest.h>

#include "FaxTestUtil.h"
#include "support/RunProgram.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"

namespace qvx::test {
namespace {

using CliRun = ProgramRun;

CliRun qvxfax(const std::string& args) { return runProgram(std::string(QVXFAX_PATH) + " " + args); }

TEST(QvxfaxCommands, ConvertInfoExportJoin) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "note.txt", "Hello\nworld\n");
  CliRun convert = qvxfax("convert " + dir + "/note.txt --fine --sender-id 'Test 1' -o " + dir + "/note");
  ASSERT_EQ(convert.status, 0) << convert.output;
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(dir + "/note.APF", header), 0);
  EXPECT_EQ(header.senderId, "Test 1");
  CliRun info = qvxfax("info " + dir + "/note.APF");
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("pages:      1"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("1728 x 64 pixels"), std::string::npos) << info.output;  // 2 lines x 32 rows
  for (const char* ext : {"png", "bmp", "pcx", "dcx", "tif"}) {
    const std::string out = dir + "/page." + ext;
    CliRun exp = qvxfax("export " + dir + "/note.APF --page 1 -o " + out);
    EXPECT_EQ(exp.status, 0) << exp.output;
    EXPECT_GT(std::filesystem::file_size(out), 60u) << ext;
  }
  EXPECT_EQ(readFile(dir + "/page.png").substr(1, 3), "PNG");
  CliRun join = qvxfax("join " + dir + "/two.apf " + dir + "/note.APF " + dir + "/note.APF");
  ASSERT_EQ(join.status, 0) << join.output;
  ASSERT_EQ(readFaxHeader(dir + "/two.apf", header), 0);
  EXPECT_EQ(header.pageCount, 2);
}

TEST(QvxfaxCommands, BadInputGivesAMessageAndANonZeroExit) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "bad.tif", "II*\0garbage");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"convert " + dir + "/bad.tif", "Unsupported graphics file format"},
      {"convert " + dir + "/missing.bmp", "File not found"},
      {"convert " + dir + "/bad.xyz", "unknown input type"},
      {"info " + dir + "/bad.tif", "File is not an APF file"},
      {"export " + dir + "/bad.tif -o " + dir + "/x.png", "File is not an APF file"},
      {"convert", "one input file"},
      {"export " + dir + "/bad.tif", "needs -o"},
  };
  for (const Case& c : cases) {
    CliRun run = qvxfax(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << ": " << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "bad.APF"));
  for (const char* cmd : {"convert", "info", "export", "join"}) {
    CliRun help = qvxfax(std::string(cmd) + " --help");
    EXPECT_EQ(help.status, 0) << cmd;
    EXPECT_NE(help.output.find("usage: qvxfax"), std::string::npos) << cmd;
  }
}

}  // namespace
}  // namespace qvx::test
