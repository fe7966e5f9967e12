// qvxfax's fax image commands, run as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"

namespace qvx::test {
namespace {

struct CliRun {
  int status;
  std::string output;
};

CliRun qvxfax(const std::string& args) {
  const std::string command = std::string(QVXFAX_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  CliRun run{-1, ""};
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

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

// A fax cut off by a dropped line: info shows its lines and names the damage;
// --check turns the damage into a failing exit status.
TEST(QvxfaxCommands, InfoReportsADamagedPage) {
  TempHome home;
  const auto dir = home.path().string();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(i) + " of a long fax\n";
  writeFile(home.path() / "long.txt", text);
  ASSERT_EQ(qvxfax("convert " + dir + "/long.txt --lines-per-page 20 -o " + dir + "/good.APF").status, 0);
  const std::string good = readFile(dir + "/good.APF");
  writeFile(home.path() / "cut.APF", good.substr(0, good.size() - 1000));
  CliRun info = qvxfax("info " + dir + "/cut.APF");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("page 2: image length runs past the end of the file by 1000 bytes"), std::string::npos)
      << info.output;
  EXPECT_EQ(info.output.find(" x 0 pixels"), std::string::npos) << info.output;
  EXPECT_NE(qvxfax("info --check " + dir + "/cut.APF").status, 0);
  // Cut inside page 2's header: page 1 is whole, page 2 is missing.
  const size_t page1 = 64 + 16 + (uint8_t(good[64]) | (uint8_t(good[65]) << 8) | (uint8_t(good[66]) << 16));
  writeFile(home.path() / "cut2.APF", good.substr(0, page1 + 8));
  CliRun missing = qvxfax("info --check " + dir + "/cut2.APF");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("page 1:     flags"), std::string::npos) << missing.output;
  EXPECT_NE(missing.output.find("page 2: missing, the file ends before it"), std::string::npos) << missing.output;
  CliRun check = qvxfax("info --check " + dir + "/good.APF");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("runs past"), std::string::npos) << check.output;
}

// Inputs as Linux users have them: the type told by the content, names
// without an extension, standard input.
TEST(QvxfaxCommands, ConvertTakesTypeFromContentExtensionlessNamesAndStdin) {
  TempHome home;
  const auto dir = home.path().string();
  std::vector<Line> rows(20, blankLine(800));
  for (size_t y = 0; y < rows.size(); ++y) setPixels(rows[y], int(y) * 10, 30);
  writeFile(home.path() / "scan", tiff(rows, 800, false));
  writeFile(home.path() / "scan.dat", tiff(rows, 800, true));
  writeFile(home.path() / "note.txt", "Hello\nworld\n");
  struct Case {
    std::string command;
    std::string out;
    int pages;
  } cases[] = {
      {"convert " + dir + "/scan", dir + "/scan.APF", 1},                         // content: TIFF
      {"convert " + dir + "/scan --type tiff -o " + dir + "/t1", dir + "/t1.APF", 1},  // no extension, --type
      {"convert " + dir + "/scan.dat -o " + dir + "/t2.APF", dir + "/t2.APF", 1},
      {"convert - -o " + dir + "/in.APF < " + dir + "/note.txt", dir + "/in.APF", 1},
      {"convert - --type tiff -o " + dir + "/in2.APF < " + dir + "/scan", dir + "/in2.APF", 1},
  };
  for (const Case& c : cases) {
    CliRun run = qvxfax(c.command);
    ASSERT_EQ(run.status, 0) << c.command << ": " << run.output;
    TApfFileHeader header;
    ASSERT_EQ(readFaxHeader(c.out, header), 0) << c.command;
    EXPECT_EQ(header.pageCount, c.pages) << c.command;
  }
  EXPECT_EQ(decodeLines(dir + "/scan.APF", 1), decodeLines(dir + "/in2.APF", 1));
  CliRun noOut = qvxfax("convert - < " + dir + "/note.txt");
  EXPECT_NE(noOut.status, 0);
  EXPECT_NE(noOut.output.find("needs -o"), std::string::npos) << noOut.output;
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
