// qvxfax print: an APF file on a CUPS queue or into a PDF file, laid out as
// the program prints it.
#include <iostream>
#include <regex>

#include "cli/Args.h"
#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "print/FaxPrinter.h"

namespace qvx::cli {
namespace {

// The text printed for --help and, through the registrar, after every UsageError this command
// throws.
const char* kUsage =
    "usage: qvxfax print FAX.apf [--printer NAME] [--pages all|N|A-B] [--multi]\n"
    "                    [--landscape] [--fit|--true-size] [--header TEXT]\n"
    "                    [--footer TEXT] [--pdf OUT.pdf]\n\n"
    "Prints the fax on the CUPS queue NAME (default: the system's default\n"
    "printer), or writes what would be printed to OUT.pdf with --pdf.\n"
    "  --pages      the pages to print (default all; a range A-B with B below A\n"
    "               prints an empty document)\n"
    "  --multi      four fax pages per sheet (two in landscape)\n"
    "  --fit        stretch each page to the sheet (the default);\n"
    "  --true-size  print at the fax's own size\n"
    "  --header, --footer  a line above or below each page; $F is the file,\n"
    "               $P the page, $N the page count, $D the date, $T the time\n";

// For "all", first and last are left unchanged, so the printer's own range stands. "N" sets both
// to N, and "A-B" sets them to A and B. At most five digits keeps std::stoi far from overflow.
// Both ends must lie in 1..pageCount: on a 5-page fax "3-9" throws, while "5-2" passes and gives
// the empty range the usage text describes.
void parsePages(const std::string& text, int pageCount, int& first, int& last) {
  std::smatch m;
  if (text == "all") return;
  if (std::regex_match(text, m, std::regex(R"((\d{1,5}))"))) {
    first = last = std::stoi(m[1]);
  } else if (std::regex_match(text, m, std::regex(R"((\d{1,5})-(\d{1,5}))"))) {
    first = std::stoi(m[1]);
    last = std::stoi(m[2]);
  } else {
    throw UsageError("--pages takes all, N or A-B");
  }
  if (first < 1 || first > pageCount || last < 1 || last > pageCount)
    throw UsageError("the fax has " + std::to_string(pageCount) + " page(s): no page outside 1-" +
                     std::to_string(pageCount));
}

int runPrint(const std::vector<std::string>& argv) {
  Args args(argv, {"--printer", "--pages", "--header", "--footer", "--pdf"},
            {"--multi", "--landscape", "--fit", "--true-size"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() != 1) throw UsageError("print takes one APF file");
  if (args.has("--fit") && args.has("--true-size")) throw UsageError("--fit and --true-size exclude each other");
  if (args.has("--printer") && args.has("--pdf")) throw UsageError("--printer and --pdf exclude each other");
  ensureEventLoop(true);  // fonts need a GUI application (offscreen)

  TQvxCustomFaxPrinter printer;
  printer.Caption = "QVX Fax Printer";
  printer.SetFileName(QString::fromStdString(args.positionals()[0]));
  // This is checked before parsePages because with no pages any N or A-B would fail the 1..0 range
  // check, so an empty fax ends here with exit 0.
  if (printer.PageCount() == 0) {
    std::cerr << "the fax has no pages: nothing printed\n";
    return 0;
  }
  parsePages(args.value("--pages", "all"), printer.PageCount(), printer.FirstPage, printer.LastPage);
  printer.MultiPage = args.has("--multi");
  // Without either flag the page is stretched to the sheet; the two flags were made exclusive
  // above.
  printer.PrintScale = args.has("--true-size") ? psNone : psFitToPage;
  // Enabled follows whether the option is present, so --header "" still enables an empty caption.
  printer.FaxHeader.Enabled = args.has("--header");
  printer.FaxHeader.Caption = QString::fromStdString(args.value("--header", ""));
  printer.FaxFooter.Enabled = args.has("--footer");
  printer.FaxFooter.Caption = QString::fromStdString(args.value("--footer", ""));
  // Only landscape is set; otherwise the orientation already in Target.layout is kept.
  if (args.has("--landscape")) printer.Target.layout.setOrientation(QPageLayout::Landscape);
  // After the exclusion check above, at most one of printer and outputFile is non-empty.
  printer.Target.printer = QString::fromStdString(args.value("--printer", ""));
  printer.Target.outputFile = QString::fromStdString(args.value("--pdf", ""));
  // The second argument is ignored; progress is shown against LastPage, not against the number of
  // pages in the range.
  printer.OnNextPage = [&](int page, int) {
    std::cerr << "printing page " << page << " of " << printer.LastPage << "\n";
  };
  printer.Print();
  // An empty outputFile means the job went to a queue; the name shown comes from --printer, or is
  // "the default printer" when none was given.
  if (printer.Target.outputFile.isEmpty())
    std::cout << "sent to " << (printer.Target.printer.isEmpty() ? "the default printer" : args.value("--printer", ""))
              << "\n";
  else
    std::cout << "written to " << printer.Target.outputFile.toStdString() << "\n";
  return 0;
}

const CommandRegistrar registrar({"print", "print an APF file on a CUPS queue or into a PDF", kUsage, runPrint});

}  // namespace
}  // namespace qvx::cli
