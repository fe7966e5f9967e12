// qvx-faxpages: test pages for script tests with outside fax programs.
//   qvx-faxpages make-tiff FILE.tif N [standard]  N test pages as one T.4 TIFF
//   qvx-faxpages make-pbm FILE.pbm SEED [standard] one test page as PBM
//   qvx-faxpages compare RECEIVED.tif SEED PAGE [standard] [--bottom]
//       exit 0 when page PAGE (from 1) of RECEIVED holds the test page of
//       SEED pixel for pixel (--bottom: as its last rows, below a header
//       line the sender added)
//   Several received files (one page each) are compared with compare-files.
#include <cstdio>
#include <cstring>
#include <string>

#include "faxmodem/TiffPages.h"

using namespace qvx::test;

namespace {
constexpr int kRows = 600;  // rows of a test page

int compare(const std::string& path, int seed, int pageNo, bool fine, bool bottom) {
  const std::vector<Bitmap> pages = readTiff(path);
  if (pageNo < 1 || pageNo > int(pages.size())) {
    std::fprintf(stderr, "%s: %zu pages, no page %d\n", path.c_str(), pages.size(), pageNo);
    return 1;
  }
  const Bitmap& got = pages[size_t(pageNo - 1)];
  const Bitmap want = makeTestPage(kRows, fine, seed);
  if (got.width != want.width || got.height < want.height || (!bottom && got.height != want.height)) {
    std::fprintf(stderr, "%s page %d: %dx%d, expected %dx%d\n", path.c_str(), pageNo, got.width, got.height,
                 want.width, want.height);
    return 1;
  }
  const int offset = got.height - want.height;
  int wrongRows = 0;
  for (int y = 0; y < want.height; ++y)
    if (std::memcmp(&got.bits[size_t(y + offset) * size_t(got.rowBytes())], &want.bits[size_t(y) * size_t(want.rowBytes())],
                    size_t(want.rowBytes())) != 0)
    {
      if (wrongRows++ < 5) {
        int bits = 0;
        for (int x = 0; x < want.width; ++x) bits += got.pixel(x, y + offset) != want.pixel(x, y);
        std::fprintf(stderr, "row %d: %d pixels differ\n", y, bits);
      }
    }
  if (wrongRows != 0 || got.fine != fine) {
    std::fprintf(stderr, "%s page %d: %d rows differ, fine %d\n", path.c_str(), pageNo, wrongRows, got.fine ? 1 : 0);
    return 1;
  }
  std::printf("%s page %d: %d rows identical (%d header rows above)\n", path.c_str(), pageNo, want.height, offset);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto has = [&](const char* flag) {
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
  };
  const bool fine = !has("standard");
  if (cmd == "make-tiff" && argc >= 4) {
    std::vector<Bitmap> pages;
    for (int i = 0; i < std::stoi(argv[3]); ++i) pages.push_back(makeTestPage(kRows, fine, i + 1));
    return writeTiff(argv[2], pages) ? 0 : 1;
  }
  if (cmd == "make-pbm" && argc >= 4) return writePbm(argv[2], makeTestPage(kRows, fine, std::stoi(argv[3]))) ? 0 : 1;
  if (cmd == "compare" && argc >= 5) return compare(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), fine, has("--bottom"));
  std::fputs("usage: qvx-faxpages make-tiff|make-pbm|compare ...\n", stderr);
  return 2;
}
