// qvxfax's fax image commands, run as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sys/mount.h>

#include "FaxTestUtil.h"
#include "support/RunProgram.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"

namespace qvx::test {
namespace {

using CliRun = ProgramRun;

// Both helpers pass a whole command line to runProgram, so the redirections and quotes inside the
// strings take effect; qvxfax puts the program path from QVXFAX_PATH in front.
CliRun shell(const std::string& command) { return runProgram(command); }
CliRun qvxfax(const std::string& args) { return runProgram(std::string(QVXFAX_PATH) + " " + args); }

TEST(QvxfaxCommands, ConvertInfoExportJoin) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "note.txt", "Hello\nworld\n");
  // The -o name has no extension, and the header is then read from note.APF, so convert adds .APF.
  CliRun convert = qvxfax("convert " + dir + "/note.txt --fine --sender-id 'Test 1' -o " + dir + "/note");
  ASSERT_EQ(convert.status, 0) << convert.output;
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(dir + "/note.APF", header), 0);
  EXPECT_EQ(header.senderId, "Test 1");
  CliRun info = qvxfax("info " + dir + "/note.APF");
  ASSERT_EQ(info.status, 0) << info.output;
  // Two short text lines fit on a single page.
  EXPECT_NE(info.output.find("pages:      1"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("1728 x 64 pixels"), std::string::npos) << info.output;  // 2 lines x 32 rows
  for (const char* ext : {"png", "bmp", "pcx", "dcx", "tif"}) {
    const std::string out = dir + "/page." + ext;
    CliRun exp = qvxfax("export " + dir + "/note.APF --page 1 -o " + out);
    EXPECT_EQ(exp.status, 0) << exp.output;
    // Only a lower bound on the size; apart from the PNG check that follows, the content of each
    // format is not examined.
    EXPECT_GT(std::filesystem::file_size(out), 60u) << ext;
  }
  // A PNG file begins with one byte followed by the letters PNG, so bytes 1 to 3 identify it.
  EXPECT_EQ(readFile(dir + "/page.png").substr(1, 3), "PNG");
  // The first path is the output and the others are inputs in order, so the same one-page file
  // given twice gives two pages.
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
  // Forty lines at twenty per page make two pages, so cutting 1000 bytes from the end damages only
  // page 2.
  ASSERT_EQ(qvxfax("convert " + dir + "/long.txt --lines-per-page 20 -o " + dir + "/good.APF").status, 0);
  const std::string good = readFile(dir + "/good.APF");
  writeFile(home.path() / "cut.APF", good.substr(0, good.size() - 1000));
  CliRun info = qvxfax("info " + dir + "/cut.APF");
  // Damage alone does not fail info; only --check turns it into a non-zero status.
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("page 2: image length runs past the end of the file by 1000 bytes"), std::string::npos)
      << info.output;
  // No page may be reported as zero rows tall, because the lines before the cut are still shown.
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
  // Each of the 20 rows gets a 30-pixel run that starts 10 pixels further right than the row
  // before it, so no two rows match.
  std::vector<Line> rows(20, blankLine(800));
  for (size_t y = 0; y < rows.size(); ++y) setPixels(rows[y], int(y) * 10, 30);
  // The same rows go through the tiff helper twice, with its last argument false and then true,
  // once under a name without an extension and once under .dat, so neither conversion can lean on
  // the extension.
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
  // The same TIFF read from a file and from standard input must decode to identical lines.
  EXPECT_EQ(decodeLines(dir + "/scan.APF", 1), decodeLines(dir + "/in2.APF", 1));
  // Standard input gives no file name to build an output name from, so -o is required.
  CliRun noOut = qvxfax("convert - < " + dir + "/note.txt");
  EXPECT_NE(noOut.status, 0);
  EXPECT_NE(noOut.output.find("needs -o"), std::string::npos) << noOut.output;
}

TEST(QvxfaxCommands, BadInputGivesAMessageAndANonZeroExit) {
  TempHome home;
  const auto dir = home.path().string();
  // bad.tif is a short body that is not a usable image; convert, info and export each fail on it
  // with their own message.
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
  // The failed conversion leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "bad.APF"));
  for (const char* cmd : {"convert", "info", "export", "join"}) {
    // --help exits 0 on every command and prints the usage line.
    CliRun help = qvxfax(std::string(cmd) + " --help");
    EXPECT_EQ(help.status, 0) << cmd;
    EXPECT_NE(help.output.find("usage: qvxfax"), std::string::npos) << cmd;
  }
}

TEST(QvxfaxCommands, ConversionsNeverReplaceTheirInput) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "victim.txt", "Hello\n");
  // Without -o the output takes the input's name with .APF, which is the path read next.
  ASSERT_EQ(qvxfax("convert " + dir + "/victim.txt").status, 0);
  const std::string fax = readFile(home.path() / "victim.APF");
  // The output would be victim.APF again: refused before anything is written.
  CliRun tiff = qvxfax("convert " + dir + "/victim.APF --type tiff");
  EXPECT_EQ(tiff.status, 1) << tiff.output;
  EXPECT_NE(tiff.output.find("victim.APF is the input file"), std::string::npos) << tiff.output;
  // The fax must match its copy from before the refused run byte for byte.
  EXPECT_EQ(readFile(home.path() / "victim.APF"), fax);
  // An explicit -o that names the input is refused the same way for text input.
  CliRun text = qvxfax("convert " + dir + "/victim.txt -o " + dir + "/victim.txt");
  EXPECT_EQ(text.status, 1) << text.output;
  EXPECT_NE(text.output.find("victim.txt is the input file"), std::string::npos) << text.output;
  EXPECT_EQ(readFile(home.path() / "victim.txt"), "Hello\n");
}

// An uncompressed TIFF of 2,000,000 rows of 8 pixels whose 1000 strips all
// point at the same 2000 bytes: a few kilobytes that would make a page of
// kilometres.
std::string sameStripTiff() {
  // A row of 8 one-bit pixels is one byte, so a 2000-row strip is 2000 bytes and its byte count
  // equals rowsPerStrip; 2,000,000 / 2000 gives 1000 strips.
  const uint32_t rows = 2000000, rowsPerStrip = 2000, strips = rows / rowsPerStrip;
  std::string f(8, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = char(v >> (8 * i));
  };
  f[0] = f[1] = 'I';
  // The number 42 after the byte-order bytes marks the file as TIFF.
  put(2, 42, 2);
  const size_t dataAt = f.size();
  f.append(rowsPerStrip, '\0');  // white rows (photometric 0)
  const size_t offsetsAt = f.size();
  // Offsets are written as 2-byte values, which is enough since dataAt is 8, and every strip
  // points at the same block of data.
  for (uint32_t i = 0; i < strips; ++i) f += std::string{char(dataAt & 0xFF), char(dataAt >> 8)};
  const size_t countsAt = f.size();
  for (uint32_t i = 0; i < strips; ++i) f += std::string{char(rowsPerStrip & 0xFF), char(rowsPerStrip >> 8)};
  // Tag, type (3 SHORT, 4 LONG), count, value or offset.
  const uint32_t entries[][4] = {{256, 3, 1, 8},
                                 {257, 4, 1, rows},
                                 {258, 3, 1, 1},
                                 {259, 3, 1, 1},
                                 {262, 3, 1, 0},
                                 {273, 3, strips, uint32_t(offsetsAt)},
                                 {278, 4, 1, rowsPerStrip},
                                 {279, 3, strips, uint32_t(countsAt)}};
  const size_t dirAt = f.size();
  // Header bytes 4 to 7 hold the offset of the image directory, which is placed after the tables.
  put(4, uint32_t(dirAt), 4);
  // A directory is a 2-byte entry count, 12 bytes per entry, and a 4-byte next-directory offset
  // that stays 0 to end the chain.
  f.append(2 + std::size(entries) * 12 + 4, '\0');
  put(dirAt, uint32_t(std::size(entries)), 2);
  for (size_t i = 0; i < std::size(entries); ++i) {
    const size_t at = dirAt + 2 + i * 12;
    put(at, entries[i][0], 2);
    put(at + 2, entries[i][1], 2);
    put(at + 4, entries[i][2], 4);
    // A single SHORT value fits in the entry's value field as 2 bytes; LONG values and arrays with
    // more than one entry are written as 4 bytes.
    put(at + 8, entries[i][3], entries[i][1] == 3 && entries[i][2] == 1 ? 2 : 4);
  }
  return f;
}

TEST(QvxfaxCommands, LimitsGiveClearErrors) {
  TempHome home;
  const auto dir = home.path().string();
  std::string lines;
  // 65537 lines at one per page would make 65537 pages, two more than the limit in the message.
  for (int i = 0; i < 65537; ++i) lines += "x\n";
  writeFile(home.path() / "long.txt", lines);
  CliRun pages = qvxfax("convert " + dir + "/long.txt --lines-per-page 1");
  EXPECT_EQ(pages.status, 1);
  EXPECT_NE(pages.output.find("Too many pages for one fax file (at most 65535)"), std::string::npos)
      << pages.output.substr(pages.output.size() - 200);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "long.APF"));

  writeFile(home.path() / "strips.tif", sameStripTiff());
  // 8 header bytes + 3 × 2000 table and data bytes + 2 + 8 × 12 + 4 directory bytes come to 6110,
  // under the 10000 checked.
  ASSERT_LT(std::filesystem::file_size(home.path() / "strips.tif"), 10000u);
  CliRun length = qvxfax("convert " + dir + "/strips.tif");
  EXPECT_EQ(length.status, 1);
  EXPECT_NE(length.output.find("Page too long for a fax"), std::string::npos) << length.output;
  EXPECT_FALSE(std::filesystem::exists(home.path() / "strips.APF"));
  // Only long.txt and strips.tif remain, so neither failure left a partial output or a temporary.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 2);  // no temporary left
}

TEST(QvxfaxCommands, ExportsEveryPageAsTiffClassFAndPdf) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "three.txt", "one\ntwo\nthree\n");
  // Three lines at one line per page, in fine resolution, make three pages of 32 rows each.
  ASSERT_EQ(qvxfax("convert " + dir + "/three.txt --fine --lines-per-page 1").status, 0);
  const std::string fax = dir + "/three.APF";

  ASSERT_EQ(qvxfax("export " + fax + " -o " + dir + "/all.tif").status, 0);
  CliRun info = shell("tiffinfo " + dir + "/all.tif");
  ASSERT_EQ(info.status, 0) << info.output;
  // tiffinfo prints the page number as index-total, so 0-3 to 2-3 are the three pages and 3-3 must
  // not appear.
  for (const char* page : {"Page Number: 0-3", "Page Number: 1-3", "Page Number: 2-3"})
    EXPECT_NE(info.output.find(page), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("Page Number: 3-3"), std::string::npos);
  EXPECT_NE(info.output.find("Resolution: 204, 196 pixels/inch"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("FillOrder: lsb-to-msb"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("CCITT Group 3"), std::string::npos) << info.output;

  // Each page 1728 dots at 204 per inch across (610 points) and its 32 lines
  // at 196 per inch down (12 points).
  ASSERT_EQ(qvxfax("export " + fax + " --pages 2-3 -o " + dir + "/two.pdf").status, 0);
  // -f 1 -l 9 asks pdfinfo for a size line for each of pages 1 to 9, which covers every page of
  // this output.
  CliRun pdf = shell("pdfinfo -f 1 -l 9 " + dir + "/two.pdf");
  ASSERT_EQ(pdf.status, 0) << pdf.output;
  EXPECT_NE(pdf.output.find("Pages:           2"), std::string::npos) << pdf.output;
  EXPECT_NE(pdf.output.find("Page    1 size:  610 x 12 pts"), std::string::npos) << pdf.output;
  EXPECT_NE(pdf.output.find("Page    2 size:  610 x 12 pts"), std::string::npos) << pdf.output;

  // A page with no lines still makes a TIFF libtiff opens.
  writeFile(home.path() / "EMPTY.APF", buildApf({{pfLengthWords, recordsOf({})}}));
  ASSERT_EQ(qvxfax("export " + dir + "/EMPTY.APF -o " + dir + "/empty.tif").status, 0);
  CliRun empty = shell("tiffinfo -D " + dir + "/empty.tif");
  EXPECT_EQ(empty.status, 0) << empty.output;
  // A page with no lines is expected to give an image length of 1, not 0.
  EXPECT_NE(empty.output.find("Image Length: 1"), std::string::npos) << empty.output;

  for (const char* bad : {"--pages 0", "--pages 3-2", "--pages 2-4", "--pages x", "--page 1 --pages 1"}) {
    CliRun run = qvxfax("export " + fax + " " + bad + " -o " + dir + "/bad.pdf");
    // Each bad page range must exit with status 2, unlike the status 1 of the failures elsewhere
    // in these tests.
    EXPECT_EQ(run.status, 2) << bad;
  }
  // A range of two pages into a single-image format such as PNG is refused with the same status.
  EXPECT_EQ(qvxfax("export " + fax + " --pages 1-2 -o " + dir + "/one.png").status, 2);
}

// A small file system filled to the last byte (tmpfs; tests run as root).
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directory(dir);
    // Mounting needs privileges; if it fails, mounted_ stays false, nothing is written, and the
    // test skips.
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) return;
    // old.png is written before the filling, so it is the existing file an export must leave
    // unharmed.
    writeFile(dir / "old.png", "the good old file");
    FILE* filler = std::fopen((dir / "filler").c_str(), "wb");
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until fwrite or fflush falls short, at which point the 256 KiB file
    // system is full.
    while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0)
      continue;
    if (filler) std::fclose(filler);
  }
  ~FullFileSystem() {
    // Only a mount that succeeded is undone.
    if (mounted_) umount(dir_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

TEST(QvxfaxCommands, AFullDiskFailsWithTheSystemsReasonAndLeavesNothing) {
  TempHome home;
  const auto dir = home.path().string();
  writeFile(home.path() / "note.txt", "Hello\nworld\n");
  ASSERT_EQ(qvxfax("convert " + dir + "/note.txt").status, 0);
  FullFileSystem full(home.path() / "full");
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string target = dir + "/full/";
  // The list holds one new fax and exports in four formats, one of which would replace the
  // existing old.png.
  const std::vector<std::string> commands = {"convert " + dir + "/note.txt -o " + target + "note.APF",
                                             "export " + dir + "/note.APF -o " + target + "old.png",
                                             "export " + dir + "/note.APF -o " + target + "page.tif",
                                             "export " + dir + "/note.APF -o " + target + "page.pdf",
                                             "export " + dir + "/note.APF -o " + target + "page.bmp"};
  for (const std::string& command : commands) {
    CliRun run = qvxfax(command);
    EXPECT_EQ(run.status, 1) << command << ": " << run.output;
    EXPECT_NE(run.output.find("Disk write error (No space left on device)"), std::string::npos) << run.output;
    // Only old.png and filler may remain after each failure, so no partial output or temporary was
    // left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() / "full"), {}), 2) << command;
  }
  // The failed export to old.png must not have changed the file it would have replaced.
  EXPECT_EQ(readFile(home.path() / "full" / "old.png"), "the good old file");
}

}  // namespace
}  // namespace qvx::test
