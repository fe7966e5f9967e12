// Conversions and exports never destroy or half-write anything: a failed
// write (a full disk, made through the writers' file layer) leaves the file
// it would have replaced as it was and no temporary behind; no output may
// replace its input; and the writer keeps the limits of the APF format.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "FaxTestUtil.h"
#include "support/TempHome.h"
#include "faximage/ApfReader.h"
#include "faximage/ApfWriter.h"
#include "faximage/FaxErrors.h"
#include "faximage/QvxFaxConverter.h"
#include "faximage/T4Encoder.h"
#include "faximage/UnpackerEngine.h"

namespace qvx::test {
namespace {

// Makes the writers' file layer fail as a full disk does, at one of its
// system calls, for as long as it lives.
class DiskFull {
 public:
  enum Where { writeAfter1000Bytes, sync, close };

  explicit DiskFull(Where where) : saved_(writerSystemCalls()) {
    budget_ = 1000;
    TWriterSystemCalls& calls = writerSystemCalls();
    if (where == writeAfter1000Bytes) calls.write = failingWrite;
    if (where == sync) calls.sync = [](int) { return errno = ENOSPC, -1; };
    if (where == close) calls.close = [](int fd) { return ::close(fd), errno = ENOSPC, -1; };
  }
  ~DiskFull() { writerSystemCalls() = saved_; }

 private:
  static ssize_t failingWrite(int fd, const void* data, size_t size) {
    if (size > budget_) return errno = ENOSPC, -1;
    budget_ -= size;
    return ::write(fd, data, size);
  }
  static inline size_t budget_ = 0;
  TWriterSystemCalls saved_;
};

void needGuiApplication() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// A one-page APF file of random lines made by the converter (user input).
void convertLines(const std::string& out, const std::vector<Line>& lines) {
  TQvxFaxConverter c;
  c.InputDocumentType = idUser;
  c.LeftMargin = 0;
  c.SetDocumentFile(out + ".in");
  c.OutFileName = out;
  size_t next = 0;
  c.OnReadUserLine = [&](TQvxCustomFaxConverter&, uint8_t* data, int& len, bool& eop, bool& more) {
    eop = next == lines.size();
    more = false;
    if (eop) return;
    std::copy(lines[next].begin(), lines[next].end(), data);
    len = int(lines[next++].size());
  };
  c.ConvertDocument();
}

std::vector<Line> sampleLines() {
  std::vector<Line> lines;
  for (uint32_t i = 0; i < 200; ++i) lines.push_back(randomLine(i + 1));
  return lines;
}

// Every way a fax file is written: the converter and each export.
struct Output {
  const char* name;
  std::function<int(const std::string& apf, const std::string& out)> write;
};
std::vector<Output> outputs() {
  auto engine = [](auto member) {
    return [member](const std::string& in, const std::string& out) {
      TUnpackerEngine e;
      e.clearFlags(ufYield);
      return (e.*member)(in, out, 1);
    };
  };
  auto pages = [](auto member) {
    return [member](const std::string& in, const std::string& out) {
      TUnpackerEngine e;
      return (e.*member)(in, out, 1, 1);
    };
  };
  return {{"APF", [](const std::string&, const std::string& out) {
             try {
               convertLines(out, sampleLines());
               return 0;
             } catch (const EQvxException& e) {
               return e.errorCode();
             }
           }},
          {"BMP", engine(&TUnpackerEngine::writePageBmp)},
          {"PCX", engine(&TUnpackerEngine::writePagePcx)},
          {"DCX", engine(&TUnpackerEngine::writePageDcx)},
          {"PNG", engine(&TUnpackerEngine::writePagePng)},
          {"TIF", pages(&TUnpackerEngine::writePagesTiff)},
          {"PDF", pages(&TUnpackerEngine::writePagesPdf)}};
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeOutput, AFullDiskLeavesTheOldFileAndNoTemporary) {
  needGuiApplication();
  TempHome home;
  const std::string fax = (home.path() / "FAX.APF").string();
  convertLines(fax, sampleLines());
  for (DiskFull::Where where : {DiskFull::writeAfter1000Bytes, DiskFull::sync, DiskFull::close}) {
    for (const Output& output : outputs()) {
      const auto out = home.path() / (std::string("OLD.") + output.name);
      writeFile(out, "the good old file");
      int rc = 0;
      {
        DiskFull full(where);
        rc = output.write(fax, out.string());
      }
      EXPECT_EQ(rc, ecDiskWriteError) << output.name << " " << where;
      EXPECT_EQ(systemReason(rc), std::strerror(ENOSPC)) << output.name << " " << where;
      EXPECT_EQ(readFile(out), "the good old file") << output.name << " " << where;
      EXPECT_EQ(filesIn(home.path()), (std::vector<std::string>{"FAX.APF", out.filename().string()}))
          << output.name << " " << where;
      std::filesystem::remove(out);
      // Without the fault the same output is written and replaces the file.
      writeFile(out, "the good old file");
      EXPECT_EQ(output.write(fax, out.string()), 0) << output.name;
      EXPECT_NE(readFile(out), "the good old file") << output.name;
      std::filesystem::remove(out);
    }
  }
}

TEST(SafeOutput, NoOutputReplacesItsInput) {
  needGuiApplication();
  TempHome home;
  const std::string fax = (home.path() / "FAX.APF").string();
  convertLines(fax, sampleLines());
  const std::string before = readFile(fax);
  std::filesystem::create_symlink(fax, home.path() / "LINK.APF");
  for (const Output& output : outputs()) {
    if (std::string(output.name) == "APF") continue;  // the converter's input is not an APF file
    EXPECT_EQ(output.write(fax, fax), ecSameFile) << output.name;
    EXPECT_EQ(output.write(fax, (home.path() / "LINK.APF").string()), ecSameFile) << output.name;
    EXPECT_EQ(readFile(fax), before) << output.name;
  }
  // The converter: a document converted onto itself.
  writeFile(home.path() / "NOTE.TXT", "a note\n");
  TQvxFaxConverter c;
  c.InputDocumentType = idText;
  c.SetDocumentFile((home.path() / "NOTE.TXT").string());
  c.OutFileName = c.DocumentFile();
  EXPECT_THROW(c.ConvertDocument(), EQvxException);
  EXPECT_EQ(readFile(home.path() / "NOTE.TXT"), "a note\n");
}

// One page of `lines` white lines and the page end, as line records or as
// one coded stream (as the receiver stores pages).
int writePage(TApfWriter& w, uint16_t flags, int lines) {
  uint8_t white[kLineBufferSize];
  const std::vector<uint8_t> raster(4096, 0);
  const size_t n = codeRasterLine(raster.data(), {1728, 0, false}, white);
  uint8_t end[16];
  const size_t endLength = buildPageEndCodes(end);
  const bool records = flags & pfLengthWords;
  auto put = [&](const uint8_t* data, size_t length) {
    return records ? w.writeLineRecord(data, length) : w.writeData(data, length);
  };
  if (int rc = w.beginPage(flags)) return rc;
  for (int i = 0; i < lines; ++i)
    if (int rc = put(white, n)) return rc;
  if (int rc = put(end, endLength)) return rc;
  return w.endPage();
}

TEST(SafeOutput, PagesLongerThanAMetreAreRefused) {
  TempHome home;
  TApfWriter w;
  ASSERT_EQ(w.create((home.path() / "LONG.APF").string()), 0);
  struct Case {
    uint16_t flags;
    int lines;
    int rc;
  } cases[] = {
      {pfLengthWords | pfHighRes, 8192, 0}, {pfLengthWords | pfHighRes, 8193, ecPageTooLong},
      {pfLengthWords, 4096, 0},             {pfLengthWords, 4097, ecPageTooLong},
      {pfHighRes, 8192, 0},                 {pfHighRes, 8193, ecPageTooLong},  // received pages
      {0, 4096, 0},                         {0, 4097, ecPageTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writePage(w, c.flags, c.lines), c.rc) << c.flags << " " << c.lines;
    w.discardPage();
  }
  EXPECT_EQ(w.pageCount(), 4);
  w.abort();
}

TEST(SafeOutput, AFileHoldsAtMost65535Pages) {
  TempHome home;
  const std::string name = (home.path() / "MANY.APF").string();
  TApfWriter w;
  ASSERT_EQ(w.create(name), 0);
  for (int page = 1; page <= kApfMaxPages; ++page) ASSERT_EQ(writePage(w, pfLengthWords, 0), 0) << page;
  EXPECT_EQ(w.beginPage(pfLengthWords), ecTooManyPages);
  ASSERT_EQ(w.finish(), 0);
  TApfFileHeader header;
  ASSERT_EQ(readFaxHeader(name, header), 0);
  EXPECT_EQ(header.pageCount, 65535);
}

}  // namespace
}  // namespace qvx::test
