// The unpacker: whitespace compression, auto-scaling, page images and the
// image file writers.
#include <gtest/gtest.h>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/FaxErrors.h"
#include "faximage/QvxFaxUnpacker.h"
#include "faximage/T4Encoder.h"

namespace qvx::test {
namespace {

// Zero-pads the line to 4096 bytes, well past the 256 bytes a 2048-pixel wide line needs, so the
// encoder always has a full raster. The output buffer starts at kLineBufferSize and is then cut to
// the byte count codeRasterLine returns.
std::vector<uint8_t> coded(const Line& l, int width = 1728) {
  std::vector<uint8_t> out(kLineBufferSize);
  Line raster = l;
  raster.resize(4096);
  out.resize(codeRasterLine(raster.data(), {width, 0, false}, out.data()));
  return out;
}

// One page of the given lines written as an APF file.
std::string writePage(const std::filesystem::path& path, const std::vector<Line>& lines, uint16_t flags = 0) {
  std::vector<std::vector<uint8_t>> records;
  // Each record is coded at the page's own width: 2048 pixels when pfWide is set, otherwise 1728.
  for (const Line& l : lines) records.push_back(coded(l, (flags & pfWide) ? 2048 : 1728));
  // pfLengthWords is added to whatever flags the caller passes, and the lines go in as the only
  // page of the file.
  writeFile(path, buildApf({{uint16_t(flags | pfLengthWords), recordsOf(records)}}));
  return path.string();
}

// A white line of the given width with `count` black pixels starting at pixel `from`; for example,
// inked(16, 4) blackens pixels 16 to 19, the high nibble of byte 2.
Line inked(int from, int count, int width = 1728) {
  Line l = blankLine(width);
  setPixels(l, from, count);
  return l;
}

// Gathers the rows an engine hands to its output callback, so a test can count them and compare
// their bytes.
struct Collect {
  std::vector<Line> lines;
  void attach(TUnpackerEngine& e) {
    e.setOutputLine([this](bool starting, bool ending, const uint8_t* d, int len, int) {
      // Only calls with neither the starting nor the ending flag set are kept as rows.
      if (!starting && !ending) lines.emplace_back(d, d + len);
    });
  }
};

TEST(Unpacker, WhitespaceCompression) {
  TempHome home;
  // Each case places `blanks` white lines between two inked lines, then `trailing` white lines at
  // the end. The row count shows whether a run was cut to `to` lines. For example, 60 blanks with
  // from 50 and to 10 give 1 + 10 + 1 = 12, while 49 blanks stay below the threshold and give 1 +
  // 49 + 1 = 51.
  struct Case {
    int blanks, trailing;
    uint32_t from, to;
    size_t expected;  // lines out
  } cases[] = {
      {40, 0, 50, 10, 42}, {60, 0, 50, 10, 12}, {50, 0, 50, 10, 12}, {49, 0, 50, 10, 51},
      {5, 30, 20, 3, 2 + 5 + 3},  // trailing blanks: `to` of them when at least `from` are held
      {5, 10, 20, 3, 2 + 5 + 10}, {5, 30, 20, 20, 2 + 5},  // from = to: trailing blanks dropped
  };
  for (const Case& c : cases) {
    std::vector<Line> lines{inked(10, 20)};
    lines.insert(lines.end(), size_t(c.blanks), blankLine());
    lines.push_back(inked(30, 5));
    lines.insert(lines.end(), size_t(c.trailing), blankLine());
    // Written as high resolution so that the doubling seen in AutoScaling, which applies only to
    // standard pages, cannot change the row count.
    const std::string name = writePage(home.path() / "W.APF", lines, pfHighRes);
    TUnpackerEngine e;
    ASSERT_EQ(e.setWhitespace(c.from, c.to), 0);
    Collect got;
    got.attach(e);
    ASSERT_EQ(e.decodePage(name, 1, false), 0);
    ASSERT_EQ(got.lines.size(), c.expected) << c.blanks << " " << c.trailing << " " << c.from << " " << c.to;
    EXPECT_EQ(got.lines.front(), inked(10, 20));
    // This runs for every case, including 40 and 49 blanks where no run is cut. So a white row
    // reaches the callback with length 0 whether it was compressed or not.
    EXPECT_TRUE(got.lines[1].empty());  // compressed blank lines come out as length 0
  }
  TUnpackerEngine e;
  // The engine refuses settings where `to` is larger than `from`, and refuses 0 for `from` unless
  // `to` is also 0. The pair 0, 0 is accepted.
  EXPECT_EQ(e.setWhitespace(10, 20), ecBadArgument);
  EXPECT_EQ(e.setWhitespace(0, 5), ecBadArgument);
  EXPECT_EQ(e.setWhitespace(0, 0), 0);
  TQvxFaxUnpacker u;
  u.WhitespaceCompression = true;
  u.WhitespaceFrom = 1;
  u.WhitespaceTo = 2;
  // The component takes the bad pair 1, 2 without complaint and only throws when it decodes a
  // page.
  u.SetInFileName(writePage(home.path() / "W.APF", {inked(1, 1)}));
  EXPECT_THROW(u.PageToBitmap(1), EBadArgument);
}

TEST(Unpacker, AutoScaling) {
  TempHome home;
  const std::vector<Line> lines{inked(0, 3), inked(5, 2), blankLine()};
  const std::string standard = writePage(home.path() / "S.APF", lines);
  const std::string fine = writePage(home.path() / "F.APF", lines, pfHighRes);
  struct Case {
    uint32_t flags;
    const std::string& file;
    size_t rows;
    size_t bytes;
  } cases[] = {{ufDoubleHeight, standard, 6, 216}, {ufDoubleHeight, fine, 3, 216},
               {ufHalfWidth, standard, 3, 108}, {ufHalfWidth, fine, 3, 216}, {0, standard, 3, 216}};
  for (const Case& c : cases) {
    TUnpackerEngine e;
    // The test clears both flags before setting c.flags, so each case runs with c.flags alone,
    // whatever the engine starts with.
    e.clearFlags(ufDoubleHeight | ufYield);
    e.setFlags(c.flags);
    Collect got;
    got.attach(e);
    ASSERT_EQ(e.decodePage(c.file, 1, false), 0);
    ASSERT_EQ(got.lines.size(), c.rows);
    EXPECT_EQ(got.lines[0].size(), c.bytes);
  }
  // Half width: output pixel k is the OR of input pixels 2k and 2k + 1.
  TUnpackerEngine half;
  half.setFlags(ufHalfWidth);
  EXPECT_EQ(half.flags() & (ufDoubleHeight | ufHalfWidth), ufHalfWidth);
  Collect got;
  got.attach(half);
  ASSERT_EQ(half.decodePage(standard, 1, false), 0);
  // Worked case for the first row: input pixels 0 to 2 are black, so output pixel 0 (inputs 0 and
  // 1) and output pixel 1 (inputs 2 and 3) are black, giving bits 7 and 6.
  EXPECT_EQ(got.lines[0][0], 0xC0);  // pixels 0-2 -> 0, 1
  EXPECT_EQ(got.lines[1][0], 0x30);  // pixels 5-6 -> 2, 3
  // The two modes exclude each other; asking for both at once is ignored.
  half.setFlags(ufDoubleHeight);
  EXPECT_EQ(half.flags() & (ufDoubleHeight | ufHalfWidth), ufDoubleHeight);
  half.setFlags(ufDoubleHeight | ufHalfWidth);
  EXPECT_EQ(half.flags() & (ufDoubleHeight | ufHalfWidth), ufDoubleHeight);
}

TEST(Unpacker, PageImageIsCroppedAfterTheLastBlackByte) {
  TempHome home;
  TQvxFaxUnpacker u;
  u.AutoScaleMode = asNone;
  // The last black pixel is 799, in byte 99. So the image keeps 100 bytes per row, 800 pixels
  // wide, and all three rows, even though the last row is white.
  u.SetInFileName(writePage(home.path() / "C.APF", {inked(0, 1), inked(700, 100), blankLine()}));
  auto image = u.PageToBitmap(1);
  EXPECT_EQ(image->width, 800);
  EXPECT_EQ(image->rowBytes, 100);
  EXPECT_EQ(image->height, 3);
  // Inverted: set bits are white.
  EXPECT_FALSE(image->pixel(0, 0));
  EXPECT_TRUE(image->pixel(1, 0));
  EXPECT_FALSE(image->pixel(799, 1));
  EXPECT_TRUE(image->pixel(699, 1));
  u.SetInFileName(writePage(home.path() / "D.APF", {inked(801, 1)}));
  // Pixel 801 sits in byte 100, so 101 bytes are in use.
  EXPECT_EQ(u.PageToBitmap(1)->rowBytes, 102);  // 101 bytes used, rounded up to even
  // Scaling by 1/2 both ways keeps the thin line black.
  u.Scaling = true;
  u.SetHorizDiv(2);
  u.SetVertDiv(2);
  u.SetVertMult(0);  // ignored
  // A single black pixel at 700 makes the row 88 bytes, 704 pixels wide. Halving both ways gives
  // 352 pixels and 4 / 2 = 2 rows, with the black pixel landing on x = 350.
  u.SetInFileName(writePage(home.path() / "E.APF", {inked(700, 1), blankLine(), blankLine(), blankLine()}));
  auto scaled = u.PageToBitmap(1);
  EXPECT_EQ(scaled->width, 352);  // 704 / 2
  EXPECT_EQ(scaled->height, 2);
  // A false pixel means black here, as in the inverted image above. So row 0 keeps the line's
  // pixel, and row 1, made only from white lines, is white.
  EXPECT_FALSE(scaled->pixel(350, 0));
  EXPECT_TRUE(scaled->pixel(350, 1));
}

TEST(Unpacker, ComponentPropertiesAndAbort) {
  TempHome home;
  TQvxFaxUnpacker u;
  // Defaults of a new component: only uoYield is set, and auto-scaling doubles the height.
  EXPECT_EQ(u.Options(), uint32_t(uoYield));
  EXPECT_EQ(u.AutoScaleMode, asDoubleHeight);
  // Setting the input name also sets OutFileName to the same path without its extension.
  u.SetInFileName("/tmp/Fax.APF");
  EXPECT_EQ(u.OutFileName, "/tmp/Fax");
  u.OutFileName = "/tmp/other";
  u.SetInFileName("/tmp/FAX.apf");  // only the letter case differs: nothing changes
  EXPECT_EQ(u.InFileName(), "/tmp/Fax.APF");
  EXPECT_EQ(u.OutFileName, "/tmp/other");
  // uoAbort set from the status event stops decoding without an error.
  std::vector<Line> many(400, inked(3, 3));
  u.SetInFileName(writePage(home.path() / "M.APF", many, pfHighRes));
  u.OnStatus = [&](TQvxCustomFaxUnpacker& self, const std::string&, int, uint32_t done, uint32_t total) {
    EXPECT_LE(done, total);
    // Setting uoAbort from inside the event stops the decode early. The image still holds the
    // lines done so far, which is why its height falls strictly between 0 and 400.
    if (done > 100) self.SetOptions(uoYield | uoAbort);
  };
  auto image = u.PageToBitmap(1);
  EXPECT_GT(image->height, 0);
  EXPECT_LT(image->height, 400);
  // Page numbers start at 1, so page 0 throws EBadArgument.
  EXPECT_THROW(u.PageToBitmap(0), EBadArgument);
}

TEST(Unpacker, QuitWhileYieldingEndsWithItsCode) {
  TempHome home;
  TQvxFaxUnpacker u;
  u.SetInFileName(writePage(home.path() / "Q.APF", std::vector<Line>(40, inked(3, 3))));
  // The test expects that, with uoYield on by default, decoding calls ProcessMessage. A return of
  // ecGotQuitMsg ends the decode with an EGotQuitMsg exception.
  u.ProcessMessage = [] { return int(ecGotQuitMsg); };
  EXPECT_THROW(u.PageToBitmap(1), EGotQuitMsg);
}

// Reads n bytes at offset `at` as a little-endian number, starting from the highest byte. For
// example, the bytes 3E 00 give 0x003E = 62.
uint32_t le(const std::string& s, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

TEST(Unpacker, ImageWriters) {
  TempHome home;
  TQvxFaxUnpacker u;
  u.AutoScaleMode = asNone;
  // 3 lines, black pixels up to byte 2: width rounds up to 4 bytes.
  u.SetInFileName(writePage(home.path() / "PAGE.APF", {inked(0, 8), inked(16, 4), blankLine()}, pfHighRes));
  u.PageToBmpFile(1);
  const std::string bmp = readFile(home.path() / "PAGE.BMP");
  // The 62-byte header is a 14-byte file header, a 40-byte info header and two 4-byte palette
  // entries. It is followed by 3 rows of 4 bytes.
  ASSERT_EQ(bmp.size(), 62u + 3 * 4);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le(bmp, 2, 4), 62u + 12);
  EXPECT_EQ(le(bmp, 10, 4), 62u);
  EXPECT_EQ(le(bmp, 14, 4), 40u);
  EXPECT_EQ(le(bmp, 18, 4), 32u);
  EXPECT_EQ(le(bmp, 22, 4), 3u);
  EXPECT_EQ(le(bmp, 26, 2), 1u);
  EXPECT_EQ(le(bmp, 28, 2), 1u);
  // Palette entry 0 is black and entry 1 is white. That matches the inverted data, where set bits
  // are white.
  EXPECT_EQ(le(bmp, 54, 4), 0u);
  EXPECT_EQ(le(bmp, 58, 4), 0x00FFFFFFu);
  // Bottom-up, inverted: the last (blank) line first.
  EXPECT_EQ(bmp.substr(62), std::string("\xFF\xFF\xFF\xFF" "\xFF\xFF\x0F\xFF" "\x00\xFF\xFF\xFF", 12));

  // With OutFileName set, the PCX takes that path plus its extension. The BMP above took its name
  // from the input file instead.
  u.OutFileName = (home.path() / "out").string();
  u.PageToPcxFile(1);
  const std::string pcx = readFile(home.path() / "out.PCX");
  ASSERT_EQ(pcx.size(), 128u + 10);
  EXPECT_EQ(uint8_t(pcx[0]), 10);
  EXPECT_EQ(pcx[1], 2);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 1);
  // The header stores the last pixel column and the last row, so width 32 gives 31 and 3 rows give
  // 2. Byte 65 is the plane count and bytes 66 to 67 are the 4 bytes per line.
  EXPECT_EQ(le(pcx, 8, 2), 31u);
  EXPECT_EQ(le(pcx, 10, 2), 2u);
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(le(pcx, 66, 2), 4u);
  // Line 1: 00 then three FF (a run); line 2: FF FF 0F FF; line 3: four FF.
  EXPECT_EQ(pcx.substr(128), std::string("\x00\xC3\xFF" "\xC2\xFF\x0F\xC1\xFF" "\xC4\xFF", 10));

  u.PageToDcxFile(1);
  const std::string dcx = readFile(home.path() / "out.DCX");
  EXPECT_EQ(le(dcx, 0, 4), 987654321u);
  // The DCX header is the 4-byte marker followed by a table of 4-byte page offsets. The first page
  // starts at 4100, which is 4 + 1024 × 4, and a 0 offset ends the list.
  EXPECT_EQ(le(dcx, 4, 4), 4100u);
  EXPECT_EQ(le(dcx, 8, 4), 0u);
  EXPECT_EQ(dcx.substr(4100), pcx);
}

TEST(Unpacker, BmpOf32768LinesIsRefusedAndLeavesNoFile) {
  TempHome home;
  TQvxFaxUnpacker u;
  u.AutoScaleMode = asNone;
  // Pages stop at kMaxPageLinesFine lines: the longest page stretched four times.
  u.Scaling = true;
  // Stretching the longest possible page four times vertically gives more rows than the 32767-row
  // BMP limit.
  u.SetVertMult(4);
  u.SetInFileName(writePage(home.path() / "TALL.APF", std::vector<Line>(kMaxPageLinesFine, inked(0, 8)), pfHighRes));
  try {
    u.PageToBmpFile(1);
    FAIL();
  } catch (const EQvxException& e) {
    EXPECT_EQ(e.errorCode(), ecBmpTooBig);
    EXPECT_STREQ(e.what(), "BMP size exceeds Windows' maxheight of 32767");
  }
  // The refusal happens before any file is made, so no partial BMP is left behind.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "TALL.BMP"));
}

TEST(Unpacker, APageWithoutLinesGivesNoImage) {
  TempHome home;
  TQvxFaxUnpacker u;
  // A page with no lines at all decodes to a 0 × 0 image, and writing it as a BMP throws
  // ECantMakeBitmap without creating the file.
  u.SetInFileName(writePage(home.path() / "NONE.APF", {}));
  auto image = u.PageToBitmap(1);
  EXPECT_EQ(image->width, 0);
  EXPECT_EQ(image->height, 0);
  EXPECT_THROW(u.PageToBmpFile(1), ECantMakeBitmap);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "NONE.BMP"));
}

TEST(Unpacker, ImageFileNames) {
  // With no output name, the input path gets the new extension. An output name without an
  // extension gets the extension added, and one that has its own extension is used as it is.
  EXPECT_EQ(imageFileName("/d/FAX.APF", "", "BMP"), "/d/FAX.BMP");
  EXPECT_EQ(imageFileName("/d/FAX.APF", "/e/page", "PCX"), "/e/page.PCX");
  EXPECT_EQ(imageFileName("/d/FAX.APF", "/e/page.img", "PCX"), "/e/page.img");
}

}  // namespace
}  // namespace qvx::test
