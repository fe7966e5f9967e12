// qvxfax export: pages of an APF file as BMP, PCX, DCX, PNG, TIFF or PDF.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "faximage/UnpackerEngine.h"

namespace qvx::cli {
namespace {

// Printed for --help and registered as the command's usage text.
const char* kUsage =
    "usage: qvxfax export FILE.APF [--pages all|N|A-B | --page N] -o OUT.{bmp,pcx,dcx,png,tif,pdf}\n\n"
    "Writes pages of the fax as images. TIFF and PDF hold several pages (all of\n"
    "them unless --pages or --page chooses): TIFF as a Class F fax file (CCITT\n"
    "Group 3, one-dimensional) that other fax programs read, PDF with each page\n"
    "at the fax's paper size. BMP, PCX, DCX and PNG hold one page (page 1 unless\n"
    "--page chooses): BMP, PCX and DCX cropped on the right after the page's\n"
    "last black pixels, as the viewer exports it; PNG the whole page width,\n"
    "standard-resolution pages drawn at double height so they look as on paper.\n"
    "OUT is replaced only when it is complete; it may not be FILE.APF itself.\n";

// A 1-based, inclusive page range.
struct PageRange {
  int first = 1;
  int last = 1;
};

// "N" or "A-B"; false when the text is neither.
bool parseRange(const std::string& text, PageRange& range) {
  // The trailing %c catches junk: "3-5" converts two fields and passes, "3-5x" converts three and
  // fails, then "%d%c" on it converts two and fails. "7" fails the first form and gives 7-7 from
  // the second. Signs and order are checked by the caller.
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d%c", &range.first, &range.last, &tail) == 2) return true;
  if (std::sscanf(text.c_str(), "%d%c", &range.first, &tail) != 1) return false;
  range.last = range.first;
  return true;
}

// --pages all|N|A-B or --page N, checked against the page count; without
// them every page when the format holds several, else page 1.
PageRange pagesFromArgs(const Args& args, int pageCount, bool severalPages, const std::string& name) {
  if (args.has("--page") && args.has("--pages")) throw UsageError("give --page or --pages, not both");
  if (pageCount == 0) throw UsageError(name + " has no pages");
  // The default: every page for TIFF and PDF, page 1 otherwise.
  PageRange range{1, severalPages ? pageCount : 1};
  const std::string pages = args.value("--pages", "");
  if (args.has("--page")) {
    // --page is only bounded to 65535 here; the page count check below does the rest.
    range.first = range.last = args.integer("--page", 1, 1, 65535);
  } else if (pages == "all") {
    range.last = pageCount;
  } else if (!pages.empty() && (!parseRange(pages, range) || range.first < 1 || range.last < range.first)) {
    throw UsageError("--pages takes all, N or A-B (1 <= A <= B)");
  }
  if (range.last > pageCount)
    throw UsageError(name + " has " + std::to_string(pageCount) + " page(s), no page " + std::to_string(range.last));
  // Example with four pages: "--pages 2-3" into BMP fails here, and so does "--pages all", which
  // only passes for a one-page file.
  if (!severalPages && range.last != range.first)
    throw UsageError("this format holds one page: choose it with --page, or export to .tif or .pdf");
  return range;
}

int runExport(const std::vector<std::string>& argv) {
  Args args(argv, {"--page", "--pages", "-o"}, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("export takes one APF file");
  const auto out = args.value("-o");
  if (!out) throw UsageError("export needs -o OUT with the image file to write");
  const std::string in = args.positionals()[0];
  std::string ext = std::filesystem::path(*out).extension().string();
  // Lowercased so ".PDF" or ".Tif" is accepted.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  const bool tiff = ext == ".tif" || ext == ".tiff", pdf = ext == ".pdf";
  if (!tiff && !pdf && ext != ".bmp" && ext != ".pcx" && ext != ".dcx" && ext != ".png")
    throw UsageError("the output must end in .bmp, .pcx, .dcx, .png, .tif or .pdf");
  TApfFileHeader header;
  // The header is read before any output is written, so the range can be checked against the real
  // page count.
  raiseFaxError(readFaxHeader(in, header));
  const PageRange pages = pagesFromArgs(args, header.pageCount, tiff || pdf, in);
  TUnpackerEngine engine;
  engine.clearFlags(ufYield);
  // The application must exist before writePagesPdf runs.
  if (pdf) ensureEventLoop(true);  // Qt's PDF writer wants a QGuiApplication
  if (tiff) raiseFaxError(engine.writePagesTiff(in, *out, pages.first, pages.last));
  else if (pdf) raiseFaxError(engine.writePagesPdf(in, *out, pages.first, pages.last));
  else if (ext == ".bmp") raiseFaxError(engine.writePageBmp(in, *out, pages.first));
  else if (ext == ".pcx") raiseFaxError(engine.writePagePcx(in, *out, pages.first));
  else if (ext == ".dcx") raiseFaxError(engine.writePageDcx(in, *out, pages.first));
  else raiseFaxError(engine.writePagePng(in, *out, pages.first));
  // Reports the range actually written, e.g. "pages 1 to 4 of A.APF written to A.pdf".
  if (pages.first == pages.last) std::cout << "page " << pages.first;
  else std::cout << "pages " << pages.first << " to " << pages.last;
  std::cout << " of " << in << " written to " << *out << "\n";
  return 0;
}

const CommandRegistrar registrar({"export", "write pages of an APF file as images, TIFF or PDF", kUsage, runExport});

}  // namespace
}  // namespace qvx::cli
