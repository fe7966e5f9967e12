/*
 * Resolves the data directory and caches it for the rest of the process, guarded by one mutex.
 * resolveProgramDirectory only looks at the environment and the disk. programDirectory also
 * creates the receive folder before caching the result, so a failed creation leaves nothing cached
 * and the next call tries again.
 */
#include "common/ProgramDirectory.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace qvx {
namespace fs = std::filesystem;

namespace {
std::mutex directoryMutex;
std::optional<fs::path> resolvedDirectory;

fs::path envPath(const char* name) {
  const char* value = std::getenv(name);
  // An unset or empty variable gives an empty path, and callers treat that as unset.
  return value && *value ? fs::path(value) : fs::path();
}
}  // namespace

fs::path executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the current directory is used.
  return ec ? fs::current_path() : exe.parent_path();
}

fs::path resolveProgramDirectory() {
  if (fs::path home = envPath("QUORVEX_HOME"); !home.empty()) return home;
  fs::path exeDir = executableDirectory();
  std::error_code ec;
  if (fs::exists(exeDir / "QVX.INI", ec) || fs::exists(exeDir / "QVX.DBF", ec)) return exeDir;
  fs::path xdg = envPath("XDG_DATA_HOME");
  if (xdg.empty()) {
    fs::path home = envPath("HOME");
    // Without HOME the current directory takes its place, which gives ./.local/share/Quorvex.
    xdg = (home.empty() ? fs::current_path() : home) / ".local" / "share";
  }
  return xdg / "Quorvex";
}

const fs::path& programDirectory() {
  std::lock_guard lock(directoryMutex);
  if (!resolvedDirectory) {
    fs::path dir = resolveProgramDirectory();
    fs::create_directories(dir / "receive");
    resolvedDirectory = dir;
  }
  return *resolvedDirectory;
}

fs::path receiveDirectory() { return programDirectory() / "receive"; }

void resetProgramDirectory() {
  std::lock_guard lock(directoryMutex);
  resolvedDirectory.reset();
}

}  // namespace qvx
