// The APF file: what the converter writes, and reading pages back.
#include <gtest/gtest.h>

#include <set>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/ApfJoin.h"
#include "faximage/ApfReader.h"
#include "faximage/BufferedWriter.h"
#include "faximage/FaxErrors.h"
#include "faximage/QvxFaxConverter.h"
#include "faximage/QvxFaxUnpacker.h"
#include "faximage/T4Encoder.h"

namespace qvx::test {
namespace {

uint32_t le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8) | (uint8_t(s[at + 2]) << 16) | (uint32_t(uint8_t(s[at + 3])) << 24);
}

// Converts the given raster lines (user input) into `out`.
void convertLines(const std::string& out, const std::vector<Line>& lines, const std::string& senderId = "",
                  TFaxResolution res = frNormal) {
  TQvxFaxConverter c;
  c.InputDocumentType = idUser;
  c.Resolution = res;
  c.LeftMargin = 0;
  c.SenderID = senderId;
  c.SetDocumentFile(out + ".in");
  c.OutFileName = out;
  size_t next = 0;
  c.OnReadUserLine = [&](TQvxCustomFaxConverter&, uint8_t* data, int& len, bool& eop, bool& more) {
    if (next == lines.size()) {
      eop = true;
      more = false;
      return;
    }
    std::copy(lines[next].begin(), lines[next].end(), data);
    len = int(lines[next++].size());
  };
  c.ConvertDocument();
}

std::vector<Line> sampleLines(int count, uint32_t seed = 1) {
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i) lines.push_back(randomLine(seed + uint32_t(i)));
  return lines;
}

TEST(ApfFile, ConverterWritesHeadersRecordsAndThePageEnd) {
  TempHome home;
  const std::string name = (home.path() / "F.APF").string();
  const auto lines = sampleLines(5);
  convertLines(name, lines);
  const std::string f = readFile(name);
  ASSERT_GE(f.size(), 80u);
  EXPECT_EQ(f.substr(0, 6), std::string("APF10\x1A"));
  EXPECT_EQ(f[10], 0);                       // no station identifier: length 0 ...
  EXPECT_EQ(f.substr(11, 20), std::string(20, ' '));  // ... and twenty spaces
  EXPECT_EQ(uint8_t(f[32]) | (uint8_t(f[33]) << 8), 1);
  EXPECT_EQ(le32(f, 34), 64u);
  EXPECT_EQ(f.substr(38, 26), std::string(26, '\0'));
  EXPECT_NE(le32(f, 6), 0u);  // date and time of completion
  // Page header: the image length covers everything after it; flags pfLengthWords.
  EXPECT_EQ(le32(f, 64), f.size() - 80);
  EXPECT_EQ(uint8_t(f[68]), pfLengthWords);
  // Every record starts with 00 80; the last is the 12-byte page end.
  size_t at = 80;
  int records = 0;
  while (at < f.size()) {
    const size_t len = uint8_t(f[at]) | (uint8_t(f[at + 1]) << 8);
    ASSERT_LE(at + 2 + len, f.size());
    EXPECT_EQ(f.substr(at + 2, 2), std::string("\x00\x80", 2));
    if (at + 2 + len == f.size()) {
      EXPECT_EQ(f.substr(at), std::string("\x0C\x00\x00\x80\x00\x08\x80\x00\x08\x80\x00\x08\x80\x00", 14));
    }
    at += 2 + len;
    ++records;
  }
  EXPECT_EQ(records, 6);
  EXPECT_EQ(decodeLines(name, 1), lines);
  // The reader gives the same records back one by one.
  TApfReader reader;
  ASSERT_EQ(reader.open(name), 0);
  TApfPageData data;
  ASSERT_EQ(reader.readPageData(1, data), 0);
  ASSERT_EQ(data.chunkCount(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.chunk(5)), data.chunkSize(5)),
            std::string("\x00\x80\x00\x08\x80\x00\x08\x80\x00\x08\x80\x00", 12));
  EXPECT_EQ(data.chunkEnds.back(), le32(f, 64));

  convertLines(name, lines, "+49 30 1234567", frHigh);
  const std::string g = readFile(name);
  EXPECT_EQ(g[10], 14);
  EXPECT_EQ(g.substr(11, 20), std::string("+49 30 1234567      "));
  EXPECT_EQ(uint8_t(g[68]), pfLengthWords | pfHighRes);
}

TEST(ApfFile, HeaderChecks) {
  TempHome home;
  const auto path = home.path() / "X.APF";
  TApfFileHeader header;
  TApfPageHeader page;
  // An empty file of 64 bytes has no pages.
  auto empty = encodeFileHeader(TApfFileHeader{});
  writeFile(path, std::string(empty.begin(), empty.end()));
  EXPECT_EQ(readFaxHeader(path.string(), header), 0);
  EXPECT_EQ(header.pageCount, 0);
  EXPECT_EQ(readPageHeader(path.string(), 1, page), ecFaxBadFormat);
  // A wrong sixth signature byte.
  std::string bad(empty.begin(), empty.end());
  bad[5] = 0x1B;
  writeFile(path, bad);
  EXPECT_EQ(readFaxHeader(path.string(), header), ecFaxBadFormat);
  EXPECT_EQ(readFaxHeader("", header), -2);
  EXPECT_EQ(readFaxHeader((home.path() / "missing.apf").string(), header), -2);
  EXPECT_EQ(readFaxHeader((home.path() / "nodir" / "x.apf").string(), header), -3);
  // The component raises the matching exceptions.
  TQvxFaxUnpacker u;
  u.SetInFileName(path.string());
  EXPECT_THROW(u.GetFaxPageCount(), EFaxBadFormat);
  u.SetInFileName((home.path() / "missing.apf").string());
  try {
    u.GetFaxPageCount();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode(), -2);
    EXPECT_STREQ(e.what(), "File not found");
  }
}

TEST(ApfFile, PagesAreFoundByWalkingFromTheFirstPageOffset) {
  TempHome home;
  std::vector<RawPage> pages;
  std::vector<std::vector<Line>> content;
  for (int p = 0; p < 3; ++p) {
    content.push_back(sampleLines(3 + p, uint32_t(100 * p)));
    std::vector<std::vector<uint8_t>> coded;
    for (const Line& l : content.back()) {
      std::vector<uint8_t> out(kLineBufferSize);
      Line raster = l;
      raster.resize(4096);
      out.resize(codeRasterLine(raster.data(), {1728, 0, false}, out.data()));
      coded.push_back(out);
    }
    pages.push_back({uint16_t(pfLengthWords | (p == 2 ? pfHighRes : 0)), recordsOf(coded)});
  }
  const auto path = home.path() / "THREE.APF";
  writeFile(path, buildApf(pages, 100));
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(decodeLines(path.string(), p), content[size_t(p - 1)]) << p;
  TApfPageHeader header;
  ASSERT_EQ(readPageHeader(path.string(), 3, header), 0);
  EXPECT_EQ(header.flags, pfLengthWords | pfHighRes);
  EXPECT_EQ(readPageHeader(path.string(), 4, header), ecFaxBadFormat);
  TQvxFaxUnpacker u;
  u.SetInFileName(path.string());
  EXPECT_EQ(u.GetFaxPageCount(), 3);
  EXPECT_FALSE(u.FaxIsHighRes());
  EXPECT_FALSE(u.FaxIsWide());
}

TEST(ApfFile, PagesWithAndWithoutLengthWordsDecodeAlike) {
  TempHome home;
  const std::string name = (home.path() / "REC.APF").string();
  const auto lines = sampleLines(150, 7);  // more than 4096 bytes of data
  convertLines(name, lines);
  const std::string f = readFile(name);
  // The same records as one bit stream without length words.
  std::vector<uint8_t> stream;
  for (size_t at = 80; at < f.size();) {
    const size_t len = uint8_t(f[at]) | (uint8_t(f[at + 1]) << 8);
    stream.insert(stream.end(), f.begin() + long(at) + 2, f.begin() + long(at + 2 + len));
    at += 2 + len;
  }
  ASSERT_GT(stream.size(), 4096u);
  const auto raw = home.path() / "RAW.APF";
  writeFile(raw, buildApf({{0, stream}}));
  EXPECT_EQ(decodeLines(name, 1), lines);
  EXPECT_EQ(decodeLines(raw.string(), 1), lines);
}

// A page whose image length runs past the end of the file (a fax cut off by a
// dropped line) gives every line up to the cut and reports how much is
// missing, with or without length words.
TEST(ApfFile, PagesCutOffByTheEndOfTheFileShowTheirLines) {
  TempHome home;
  const std::string name = (home.path() / "REC.APF").string();
  const auto lines = sampleLines(150, 7);
  convertLines(name, lines);
  const std::string f = readFile(name);
  std::vector<uint8_t> stream;
  std::vector<size_t> recordEnds;  // file offsets where each line record ends
  for (size_t at = 80; at < f.size();) {
    const size_t len = uint8_t(f[at]) | (uint8_t(f[at + 1]) << 8);
    stream.insert(stream.end(), f.begin() + long(at) + 2, f.begin() + long(at + 2 + len));
    at += 2 + len;
    recordEnds.push_back(at);
  }
  struct Case {
    const char* what;
    std::string file;
    size_t keptAtLeast;  // lines that must come back
    size_t keptAtMost;
  } cases[] = {
      // Cut just after line record 100: its line has no EOL after it and is kept.
      {"records cut at a record end", f.substr(0, recordEnds[99]), 100, 100},
      {"records cut inside a record", f.substr(0, recordEnds[99] + 9), 100, 100},
      {"bit stream cut", buildApf({{0, stream}}).substr(0, 64 + 16 + stream.size() - 5000), 50, 149},
  };
  TUnpackerEngine engine;
  engine.clearFlags(ufYield | ufDoubleHeight);
  for (const Case& c : cases) {
    const auto cut = home.path() / "CUT.APF";
    writeFile(cut, c.file);
    int rc = -1;
    const auto got = decodeLines(cut.string(), 1, &rc);
    EXPECT_EQ(rc, 0) << c.what;
    EXPECT_GE(got.size(), c.keptAtLeast) << c.what;
    EXPECT_LE(got.size(), c.keptAtMost) << c.what;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), lines.begin())) << c.what;
    ASSERT_EQ(engine.decodePage(cut.string(), 1, false), 0);
    TApfPageHeader header;
    ASSERT_EQ(readPageHeader(cut.string(), 1, header), 0);
    const uint32_t missing = uint32_t(80 + header.imageLength - c.file.size());
    EXPECT_EQ(engine.pageDamage().missingBytes, missing) << c.what;
    EXPECT_EQ(engine.pageDamage().texts(1).at(0),
              "page 1: image length runs past the end of the file by " + std::to_string(missing) + " bytes");
  }
}

TEST(ApfFile, PageLongerThanTheLimitShowsTheLinesUpToIt) {
  // About a metre of paper: 8192 lines at fine resolution, 4096 at standard.
  for (const uint16_t resolution : {pfHighRes, uint16_t(0)}) {
    const int limit = maxPageLines(resolution);
    TempHome home;
    std::vector<std::vector<uint8_t>> coded;
    for (int y = 0; y < limit + 40; ++y) {
      Line raster = blankLine();
      setPixels(raster, y % 1700, 20);
      raster.resize(4096);
      std::vector<uint8_t> out(kLineBufferSize);
      out.resize(codeRasterLine(raster.data(), {1728, 0, false}, out.data()));
      coded.push_back(out);
    }
    const auto path = home.path() / "LONG.APF";
    writeFile(path, buildApf({{uint16_t(pfLengthWords | resolution), recordsOf(coded)}}));
    TUnpackerEngine engine;
    engine.clearFlags(ufYield | ufDoubleHeight);
    int count = 0, last = -1;
    engine.setOutputLine([&](bool starting, bool ending, const uint8_t* data, int len, int) {
      if (starting || ending) return;
      ++count;
      last = int(std::find_if(data, data + len, [](uint8_t b) { return b != 0; }) - data);
    });
    ASSERT_EQ(engine.decodePage(path.string(), 1, false), 0);
    EXPECT_EQ(count, limit);
    EXPECT_EQ(last, (limit - 1) % 1700 / 8);
    EXPECT_EQ(engine.pageDamage().lineLimit, limit);
    EXPECT_EQ(engine.pageDamage().texts(1).at(0),
              "page 1: longer than " + std::to_string(limit) + " lines, cut there");
  }
}

TEST(ApfFile, JoinCopiesEveryPageInOrder) {
  TempHome home;
  const std::string a = (home.path() / "A.APF").string(), b = (home.path() / "B.APF").string();
  const auto first = sampleLines(4, 1), second = sampleLines(6, 50);
  convertLines(a, first, "Sender A");
  convertLines(b, second);
  const std::string out = (home.path() / "AB.APF").string();
  ASSERT_EQ(joinApfFiles(out, {a, b, a}), 0);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(out, header), 0);
  EXPECT_EQ(header.pageCount, 3);
  EXPECT_EQ(header.senderId, "Sender A");
  EXPECT_EQ(decodeLines(out, 1), first);
  EXPECT_EQ(decodeLines(out, 2), second);
  EXPECT_EQ(decodeLines(out, 3), first);
  // A bad input leaves no output behind.
  writeFile(home.path() / "BAD.APF", "not a fax");
  EXPECT_EQ(joinApfFiles((home.path() / "X.APF").string(), {a, (home.path() / "BAD.APF").string()}), ecFaxBadFormat);
  EXPECT_FALSE(std::filesystem::exists(home.path() / "X.APF"));
}

}  // namespace
}  // namespace qvx::test

namespace qvx::test {
namespace {

// Names in the folder other than the test's own files (a temporary left behind).
std::vector<std::string> strayFiles(const std::filesystem::path& dir, const std::set<std::string>& known) {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (!known.count(entry.path().filename().string())) stray.push_back(entry.path().filename().string());
  return stray;
}

TEST(ApfFile, AFailedWriterNeverTouchesTheFileItWouldReplace) {
  TempHome home;
  const std::string done = (home.path() / "DONE.APF").string();
  TBufferedWriter out;
  ASSERT_EQ(out.create(done), 0);
  ASSERT_EQ(out.write("12345", 5), 0);
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(out.create((home.path() / "nodir" / "X.APF").string()), -3);
  out.abort();
  EXPECT_EQ(readFile(done), "12345");
  // A write larger than the buffer goes through whole: 10000 bytes.
  std::string big(10000, 'x');
  ASSERT_EQ(out.create(done), 0);
  ASSERT_EQ(out.write("ab", 2), 0);
  ASSERT_EQ(out.write(big.data(), big.size()), 0);
  EXPECT_EQ(readFile(done), "12345");  // replaced only when complete
  ASSERT_EQ(out.seek(1), 0);
  ASSERT_EQ(out.write("B", 1), 0);
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(readFile(done), "aB" + big);
  // An abandoned output leaves the old file as it was, and no temporary.
  ASSERT_EQ(out.create(done), 0);
  ASSERT_EQ(out.write(big.data(), big.size()), 0);
  out.abort();
  EXPECT_EQ(readFile(done), "aB" + big);
  const std::string fresh = (home.path() / "NEW.APF").string();
  ASSERT_EQ(out.create(fresh), 0);
  out.abort();
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(strayFiles(home.path(), {"DONE.APF"}), std::vector<std::string>{});
}

// The receiver's way: a file written in place holds the pages committed so
// far at every moment; a discarded page is cut off again.
TEST(ApfFile, AFileWrittenInPlaceHoldsItsCommittedPages) {
  TempHome home;
  const std::string name = (home.path() / "IN.APF").string();
  const std::vector<uint8_t> data(5000, 0x5A);
  TApfWriter w;
  ASSERT_EQ(w.create(name, TBufferedWriter::writeInPlace), 0);
  w.setSenderId("+1 555 0100");
  ASSERT_EQ(w.commit(), 0);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(name, header), 0);
  EXPECT_EQ(header.pageCount, 0);
  ASSERT_EQ(w.beginPage(pfHighRes), 0);
  ASSERT_EQ(w.writeData(data.data(), data.size()), 0);
  ASSERT_EQ(w.endPage(), 0);
  ASSERT_EQ(w.commit(), 0);
  const auto sizeAfterPage1 = std::filesystem::file_size(name);
  ASSERT_EQ(w.beginPage(0), 0);
  ASSERT_EQ(w.writeData(data.data(), 100), 0);
  ASSERT_EQ(w.discardPage(), 0);
  EXPECT_EQ(std::filesystem::file_size(name), sizeAfterPage1);
  ASSERT_EQ(w.beginPage(0), 0);  // a page the call dropped before its end
  ASSERT_EQ(w.writeData(data.data(), 100), 0);
  ASSERT_EQ(w.close(), 0);
  TApfReader r;
  ASSERT_EQ(r.open(name), 0);
  EXPECT_EQ(r.header().pageCount, 1);
  EXPECT_EQ(r.header().senderId, "+1 555 0100");
  // Its data piece by piece: blocks of 4096 bytes, never past the image length.
  TApfPageHeader page;
  ASSERT_EQ(r.startPage(1, page), 0);
  EXPECT_EQ(page.flags, pfHighRes);
  EXPECT_EQ(page.imageLength, data.size());
  uint8_t piece[kApfBlockSize];
  std::vector<size_t> lengths;
  size_t length = 0;
  while (r.readPiece(piece, length) == 0 && length > 0) lengths.push_back(length);
  EXPECT_EQ(lengths, (std::vector<size_t>{4096, 904}));
  EXPECT_EQ(r.pageBytesRead(), data.size());
}

TEST(ApfFile, AppendingAddsTheSourcePagesToTheDestination) {
  TempHome home;
  const std::string a = (home.path() / "A.APF").string(), b = (home.path() / "B.APF").string();
  const auto first = sampleLines(4, 1), second = sampleLines(6, 50);
  convertLines(a, first, "Sender A");
  convertLines(b, second, "Sender B");
  TApfFileHeader before;
  ASSERT_EQ(readFaxHeader(a, before), 0);
  ASSERT_EQ(appendApfFile(a, b), 0);
  ASSERT_EQ(appendApfFile(a, b), 0);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(a, header), 0);
  EXPECT_EQ(header.pageCount, 3);
  EXPECT_EQ(header.senderId, "Sender A");
  EXPECT_EQ(header.dateTime, before.dateTime);
  EXPECT_EQ(decodeLines(a, 1), first);
  EXPECT_EQ(decodeLines(a, 3), second);
  // A missing source: "File not found", the destination as it was.
  const std::string kept = readFile(a);
  EXPECT_EQ(appendApfFile(a, (home.path() / "missing.apf").string()), ecFileNotFound);
  EXPECT_EQ(readFile(a), kept);
  EXPECT_EQ(strayFiles(home.path(), {"A.APF", "B.APF"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace qvx::test
