#pragma once
// qvxfax's commands. Each command lives in a file of its own (XxxCommand.cpp)
// and registers itself with a static CommandRegistrar, so adding a command
// touches no other file.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvx::cli {

struct CliCommand {
  std::string name;
  std::string summary;  // one line for the command list
  std::string usage;    // the full --help text
  // Runs with the arguments after the command name; returns the exit code.
  std::function<int(const std::vector<std::string>& args)> run;
};

void registerCommand(CliCommand command);
const std::map<std::string, CliCommand>& commands();

struct CommandRegistrar {
  explicit CommandRegistrar(CliCommand command) { registerCommand(std::move(command)); }
};

}  // namespace qvx::cli
