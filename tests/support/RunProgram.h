#pragma once
// Running a program as a user would, through the shell.
#include <string>

namespace qvx::test {

struct ProgramRun {
  int status;  // exit code, -1 when it did not exit normally
  std::string output;
};

// Runs a shell command line; its exit status and what it printed on stdout,
// with stderr too when `withErrors`.
ProgramRun runProgram(const std::string& commandLine, bool withErrors = true);

}  // namespace qvx::test
