/*
 * Prints the program's version, answers --help with its usage, and rejects any extra argument.
 */
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "common/Version.h"

namespace qvx::cli {
namespace {

int runVersion(const std::vector<std::string>& argv) {
  Args args(argv, {}, {});
  if (args.helpRequested()) {
    std::cout << "usage: qvxfax version\n\nPrints the program's version.\n";
    return 0;
  }
  if (!args.positionals().empty()) throw UsageError("version takes no arguments");
  std::cout << "qvxfax (Quorvex) " << kVersionText << "\n";
  return 0;
}

// The registered usage is the short line that main shows after a UsageError.
const CommandRegistrar registrar({"version", "print the version", "usage: qvxfax version\n", runVersion});

}  // namespace
}  // namespace qvx::cli
