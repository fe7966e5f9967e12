// qvxfax join: several APF files into one.
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/ApfJoin.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax join OUT.APF IN.APF...\n\n"
    "Writes the pages of every input, in order, into OUT.APF.\n";

int runJoin(const std::vector<std::string>& argv) {
  Args args(argv, {}, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (args.positionals().size() < 2) throw UsageError("join takes an output file and at least one input");
  std::vector<std::string> inputs(args.positionals().begin() + 1, args.positionals().end());
  const std::string& out = args.positionals()[0];
  const int rc = joinApfFiles(out, inputs);
  if (rc == ecBadArgument) throw UsageError("the output must not be one of the inputs, nor exceed 65535 pages");
  raiseFaxError(rc);
  TApfFileHeader header;
  raiseFaxError(readFaxHeader(out, header));
  std::cout << out << ": " << header.pageCount << (header.pageCount == 1 ? " page\n" : " pages\n");
  return 0;
}

const CommandRegistrar registrar({"join", "join APF fax files into one", kUsage, runJoin});

}  // namespace
}  // namespace qvx::cli
