// qvx-faxpages: test pages for scripts. Writes them as APF or TIFF files and
// checks received files against them, pixel for pixel.
//   qvx-faxpages apf FILE N [HEIGHT]    N fine test pages as an APF file
//   qvx-faxpages tiff FILE N [HEIGHT]   the same pages as a TIFF file
//   qvx-faxpages pbm FILE N             page N alone as a PBM file
//   qvx-faxpages check-tiff FILE N ROWS [last] [h=HEIGHT]
//                                       a received TIFF holds the N pages (or
//                                       page N alone), each after ROWS
//                                       header rows
//   qvx-faxpages check-apf FILE N       a received APF file holds the N pages
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "faxmodem/ApfFixture.h"

using namespace qvx::test;

namespace {
std::vector<Bitmap> testPages(int n, int height) {
  std::vector<Bitmap> pages;
  for (int i = 0; i < n; ++i) pages.push_back(makeTestPage(height > 0 ? height : 300 + 20 * i, true, i));
  return pages;
}

bool same(const Bitmap& page, const Bitmap& got, int from) {
  if (got.width != page.width || got.height < from + page.height) return false;
  const size_t rb = size_t(page.rowBytes());
  for (int y = 0; y < page.height; ++y)
    for (size_t i = 0; i < rb; ++i)
      if (page.bits[size_t(y) * rb + i] != got.bits[size_t(y + from) * rb + i]) return false;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: qvx-faxpages apf|tiff|check-tiff|check-apf FILE N [ROWS]\n", stderr);
    return 2;
  }
  const std::string what = argv[1], file = argv[2];
  const int n = std::atoi(argv[3]);
  // apf and tiff take a page height as a fourth argument (full pages: 2156),
  // the checks as "h=HEIGHT" after their other arguments.
  const bool making = what == "apf" || what == "tiff";
  int height = making && argc > 4 ? std::atoi(argv[4]) : 0;
  bool lastOnly = false;
  for (int i = 4; i < argc && !making; ++i) {
    const std::string a = argv[i];
    if (a.rfind("h=", 0) == 0) height = std::atoi(a.c_str() + 2);
    if (a == "last") lastOnly = true;
  }
  const std::vector<Bitmap> pages = testPages(n, height);
  if (what == "apf") return writeApf(file, pages) ? 0 : 1;
  if (what == "tiff") return writeTiff(file, pages) ? 0 : 1;
  if (what == "pbm") return n >= 1 && writePbm(file, pages.back()) ? 0 : 1;
  if (what == "check-tiff") {
    const int rows = argc > 4 ? std::atoi(argv[4]) : 0;
    const std::vector<Bitmap> got = readTiff(file);
    if (lastOnly) {  // only page N, as the PBM holds it
      if (got.size() != 1 || !same(pages.back(), got[0], rows)) {
        std::fprintf(stderr, "the page differs\n");
        return 1;
      }
      return 0;
    }
    if (got.size() != pages.size()) {
      std::fprintf(stderr, "%zu pages, expected %d\n", got.size(), n);
      return 1;
    }
    for (int i = 0; i < n; ++i)
      if (!same(pages[size_t(i)], got[size_t(i)], rows)) {
        std::fprintf(stderr, "page %d differs\n", i + 1);
        return 1;
      }
    return 0;
  }
  if (what == "check-apf") {
    const ApfFile apf = readApf(file);
    if (!apf.valid || apf.pages.size() != pages.size()) {
      std::fprintf(stderr, "not a valid APF file of %d pages\n", n);
      return 1;
    }
    for (int i = 0; i < n; ++i)
      if (!same(pages[size_t(i)], decodePage(apf.pages[size_t(i)].data, true), 0)) {
        std::fprintf(stderr, "page %d differs\n", i + 1);
        return 1;
      }
    return 0;
  }
  return 2;
}
