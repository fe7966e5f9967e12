// qvxfax: Quorvex's command-line tool over the same libraries as the program.
#include <algorithm>
#include <iostream>

#include "cli/Args.h"
#include "cli/Command.h"
#include "faximage/FaxErrors.h"

namespace qvx::cli {
namespace {

// A function-local static, so command registrars in other files can add to it during static
// initialization whatever order those files start in.
std::map<std::string, CliCommand>& registry() {
  static std::map<std::string, CliCommand> commands;
  return commands;
}

void printCommandList(std::ostream& out) {
  out << "usage: qvxfax COMMAND [OPTIONS] ...\n\ncommands:\n";
  size_t width = 0;
  // Names are padded to the longest name plus two spaces: with "print" and "receive" the width is
  // 7, so "print" gets four spaces before its summary.
  for (const auto& [name, command] : registry()) width = std::max(width, name.size());
  for (const auto& [name, command] : registry())
    out << "  " << name << std::string(width - name.size() + 2, ' ') << command.summary << "\n";
  out << "\n'qvxfax COMMAND --help' describes one command.\n";
}

}  // namespace

// A second command with the same name replaces the first.
void registerCommand(CliCommand command) { registry()[command.name] = std::move(command); }
const std::map<std::string, CliCommand>& commands() { return registry(); }

}  // namespace qvx::cli

int main(int argc, char** argv) {
  using namespace qvx::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  // No arguments at all is an error: the list goes to stderr and the exit is 2. A help request
  // prints the list to stdout with exit 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printCommandList(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  auto it = commands().find(args[0]);
  if (it == commands().end()) {
    std::cerr << "qvxfax: unknown command \"" << args[0] << "\"\n\n";
    printCommandList(std::cerr);
    return 2;
  }
  // The command name is dropped so the command sees only its own arguments.
  args.erase(args.begin());
  try {
    return it->second.run(args);
  } catch (const UsageError& e) {
    std::cerr << "qvxfax " << it->first << ": " << e.what() << "\n\n" << it->second.usage;
    return 2;
  } catch (const qvx::EQvxException& e) {
    // A file error comes with the system's own words for it ("No space left on device").
    const std::string reason = qvx::systemReason(e.errorCode());
    std::cerr << "qvxfax " << it->first << ": " << e.what() << (reason.empty() ? "" : " (" + reason + ")") << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "qvxfax " << it->first << ": " << e.what() << "\n";
    return 1;
  }
}
