// Coding raster lines and decoding them again, against a plain bit-by-bit
// reference coder built from the T.4 code texts.
#include <gtest/gtest.h>

#include "FaxTestUtil.h"
#include "faximage/DecodeTrees.h"
#include "faximage/T4Codes.h"
#include "faximage/T4Decoder.h"
#include "faximage/T4Encoder.h"

namespace qvx::test {
namespace {

std::vector<uint8_t> code(const Line& raster, int width = 1728, int margin = 0, bool doubled = false) {
  std::vector<uint8_t> out(kLineBufferSize);
  Line padded = raster;
  padded.resize(4096, 0);
  out.resize(codeRasterLine(padded.data(), {width, margin, doubled}, out.data()));
  return out;
}

// The runs of `line` with `margin` white pixels before it, filled to `width`.
std::vector<int> runsOf(const Line& line, int width, int margin) {
  std::vector<int> runs;
  int colour = 0, run = margin;
  for (int x = 0; x < width - margin; ++x) {
    const int p = x / 8 < int(line.size()) ? pixel(line, x) : 0;
    if (p != colour) {
      runs.push_back(run);
      run = 0;
      colour = p;
    }
    ++run;
  }
  runs.push_back(run);
  return runs;
}

// The record the reference coder makes: 16-bit EOL, codes, zero fill, one zero byte.
std::vector<uint8_t> referenceRecord(const std::string& codes) {
  std::string bits = "0000000000000001" + codes;
  std::vector<uint8_t> bytes = packBits(bits);
  bytes.push_back(0);
  if (bits.size() % 8 == 0) bytes.push_back(0);
  return bytes;
}

std::vector<Line> decodeStream(const std::vector<uint8_t>& stream, int* badCodes = nullptr) {
  std::vector<Line> lines;
  TT4Decoder decoder;
  decoder.decode(stream.data(), stream.size(), stream.size(),
                 [&](const uint8_t* data, int bytes) { lines.emplace_back(data, data + bytes); });
  if (badCodes) *badCodes = decoder.badCodes();
  return lines;
}

TEST(T4Encoder, AllWhiteLinesCodeToTheKnownBytes) {
  EXPECT_EQ(code(blankLine(), 1728, 50), (std::vector<uint8_t>{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00}));
  // EOL, extended make-up 2048 (000000010011), white 0 (00110101).
  EXPECT_EQ(code(blankLine(2048), 2048, 50), referenceRecord("000000010011" "00110101"));
  EXPECT_EQ(code(blankLine(2048), 2048, 50), (std::vector<uint8_t>{0x00, 0x80, 0x80, 0xCC, 0x0A, 0x00}));
}

TEST(T4Encoder, MatchesTheReferenceCoderOnRandomLines) {
  struct Case {
    int width, margin;
  } cases[] = {{1728, 0}, {1728, 50}, {1728, 333}, {2048, 0}, {2048, 77}};
  for (const Case& c : cases)
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      const Line line = randomLine(seed, c.width, 1 + int(seed % 9));
      ASSERT_EQ(code(line, c.width, c.margin), referenceRecord(lineCode(runsOf(line, c.width, c.margin))))
          << "width " << c.width << " margin " << c.margin << " seed " << seed;
    }
}

TEST(T4Encoder, FirstBlackPixelWithoutMarginStartsWithWhiteZero) {
  Line line = blankLine();
  setPixels(line, 0, 10);
  EXPECT_EQ(code(line), referenceRecord(lineCode({0, 10, 1718})));
  EXPECT_EQ(code(line)[2], 0xAC);  // 00110101, least significant bit first
}

TEST(T4Encoder, RecordsEndOnAndOffAByteBoundary) {
  // white 1 (000111), black 1 (010), white 1726 = 1664 (011000) + 62 (00110011): 6+3+6+8 = 23 bits.
  Line off = blankLine();
  setPixels(off, 1, 1);
  const auto offRecord = code(off);
  ASSERT_EQ(offRecord, referenceRecord(lineCode({1, 1, 1726})));
  EXPECT_EQ(offRecord.size(), 39u / 8 + 2);  // 16 + 23 bits: the zero-filled byte and one zero byte
  EXPECT_EQ(offRecord.back(), 0);
  // A line whose codes end exactly on a byte boundary gets two zero bytes.
  for (int a = 1; a < 40; ++a)
    for (int b = 1; b < 40; ++b) {
      const std::string codes = lineCode({a, b, 1728 - a - b});
      if ((16 + codes.size()) % 8 != 0) continue;
      Line on = blankLine();
      setPixels(on, a, b);
      const auto record = code(on);
      ASSERT_EQ(record.size(), (16 + codes.size()) / 8 + 2);
      EXPECT_EQ(record[record.size() - 1], 0);
      EXPECT_EQ(record[record.size() - 2], 0);
      EXPECT_NE(record[record.size() - 3], 0);  // the last code ends in a 1 bit here
      return;
    }
  FAIL() << "no byte-aligned line found";
}

TEST(T4Encoder, DoubleWidthDoublesImageRunsButNotTheMargin) {
  Line line = blankLine();
  setPixels(line, 0, 10);   // black at the very start
  setPixels(line, 20, 5);
  EXPECT_EQ(code(line, 1728, 50, true), referenceRecord(lineCode({50, 20, 20, 10, 1728 - 100})));
  Line later = blankLine();
  setPixels(later, 20, 5);  // white first: the margin is not doubled either
  EXPECT_EQ(code(later, 1728, 50, true), referenceRecord(lineCode({90, 10, 1628})));
  // An odd margin still fills the line to exactly 1728 pixels.
  const auto odd = code(line, 1728, 51, true);
  EXPECT_EQ(odd, referenceRecord(lineCode({51, 20, 20, 10, 1728 - 101})));
}

TEST(T4Encoder, PageEndRecord) {
  uint8_t out[16];
  ASSERT_EQ(buildPageEndCodes(out), 12u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 12),
            packBits("0000000000000001" + eol() + eol() + eol() + eol() + eol() + eol() + "00000000"));
}

TEST(T4Decoder, RoundTripsRandomLinesAtBothWidths) {
  for (int width : {1728, 2048}) {
    std::vector<uint8_t> stream;
    std::vector<Line> lines;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      lines.push_back(randomLine(seed * 7, width, 1 + int(seed % 12)));
      const auto record = code(lines.back(), width);
      stream.insert(stream.end(), record.begin(), record.end());
    }
    uint8_t end[16];
    stream.insert(stream.end(), end, end + buildPageEndCodes(end));
    EXPECT_EQ(decodeStream(stream), lines) << width;
  }
}

TEST(T4Decoder, LineLengthRules) {
  // Lines of 1727, 1728, 1735 and 2048 pixels (a page flagged 1728 wide).
  struct Case {
    int pixels;
    size_t bytes;  // 0: dropped
  } cases[] = {{1727, 0}, {1728, 216}, {1731, 216}, {1735, 216}, {1736, 0}, {2047, 0}, {2048, 256}, {2050, 256}};
  for (const Case& c : cases) {
    const std::string bits = eol() + lineCode({100, 3, c.pixels - 103}) + eol() + eol() + eol();
    const auto lines = decodeStream(packBits(bits));
    if (c.bytes == 0) {
      EXPECT_TRUE(lines.empty()) << c.pixels;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.pixels;
      EXPECT_EQ(lines[0].size(), c.bytes);
      Line expected = blankLine(int(c.bytes * 8));
      setPixels(expected, 100, 3);
      EXPECT_EQ(lines[0], expected);
    }
  }
}

TEST(T4Decoder, EolFramingRules) {
  const std::string line = lineCode({10, 5, 1713});
  Line expected = blankLine();
  setPixels(expected, 10, 5);
  // Codes before the first EOL are ignored.
  EXPECT_EQ(decodeStream(packBits(lineCode({20, 20, 1688}) + eol() + line + eol() + eol() + eol())),
            std::vector<Line>{expected});
  // Fill: any run of eleven or more zero bits before a 1 is one EOL.
  EXPECT_EQ(decodeStream(packBits(std::string(37, '0') + "1" + line + std::string(11, '0') + "1" + eol() + eol())),
            std::vector<Line>{expected});
  // A page shorter than eight bytes (the decoder must not read past it).
  EXPECT_TRUE(decodeStream(packBits(eol() + eol() + eol())).empty());
  // Three EOLs in a row end the page even if image data follows.
  EXPECT_EQ(decodeStream(packBits(eol() + line + eol() + eol() + eol() + line + eol())), std::vector<Line>{expected});
  // A bad code is counted and the line it spoils dropped; decoding recovers at the next EOL.
  int bad = 0;
  const std::string spoiled = runCode(0, 10) + runCode(1, 5) + "0000000011111";  // no code starts 000000001
  const auto lines = decodeStream(packBits(eol() + spoiled + eol() + line + eol() + eol() + eol()), &bad);
  EXPECT_EQ(lines, std::vector<Line>{expected});
  EXPECT_GE(bad, 1);
}

TEST(DecodeTrees, StayWithinTheirNodeLimitAndDecodeEveryCode) {
  const TDecodeTables& t = decodeTables();
  for (int colour = 0; colour < 2; ++colour) {
    EXPECT_LE(t.tree[colour].nodeCount, kMaxTreeNodes);
    for (const T4Code& c : t4Codes(TRunColour(colour))) {
      const auto packed = packBits(std::string(c.bits) + "11111111111111");
      const uint32_t window = (packed[0] | (packed[1] << 8) | (packed[2] << 16)) & 0x1FFF;
      const TDecodeStep& s = t.step[colour][window];
      EXPECT_EQ(s.kind, c.run < 0 ? tnEol : tnRun) << c.bits;
      if (c.run >= 0) {
        EXPECT_EQ(s.run, c.run) << c.bits;
      }
      EXPECT_EQ(s.bits, std::string(c.bits).size()) << c.bits;
    }
  }
}

}  // namespace
}  // namespace qvx::test
