/*
 * runProgram sends stderr either into the pipe or to /dev/null, and reads the pipe until EOF. It
 * then turns pclose's wait status into the exit code, or into -1 when the shell was killed or
 * popen failed.
 */
#include "support/RunProgram.h"

#include <cstdio>
#include <sys/wait.h>

namespace qvx::test {

ProgramRun runProgram(const std::string& commandLine, bool withErrors) {
  ProgramRun run{-1, ""};
  FILE* pipe = popen((commandLine + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace qvx::test
