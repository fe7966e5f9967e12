// qvxfax join: several APF files into one.
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/ApfJoin.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"

namespace qvx::cli {
namespace {

// Printed for --help and registered as the command's usage text.
const char* kUsage =
    "usage: qvxfax join OUT.APF IN.APF...\n\n"
    "Writes the pages of every input, in order, into OUT.APF, which takes the\n"
    "first input's sender ID and date. OUT.APF may be one of the inputs\n"
    "(join A.APF A.APF B.APF appends B's pages to A); it is replaced only\n"
    "when the joined file is complete.\n";

int runJoin(const std::vector<std::string>& argv) {
  Args args(argv, {}, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() < 2) throw UsageError("join takes an output file and at least one input");
  // The first positional is the output, every later one an input in order, so an input may repeat
  // the output's name.
  std::vector<std::string> inputs(args.positionals().begin() + 1, args.positionals().end());
  const std::string& out = args.positionals()[0];
  // joinApfFiles decides whether the output is replaced.
  raiseFaxError(joinApfFiles(out, inputs));
  TApfFileHeader header;
  // The joined file is read back to report its real page count.
  raiseFaxError(readFaxHeader(out, header));
  std::cout << out << ": " << header.pageCount << (header.pageCount == 1 ? " page\n" : " pages\n");
  return 0;
}

const CommandRegistrar registrar({"join", "join APF fax files into one", kUsage, runJoin});

}  // namespace
}  // namespace qvx::cli
