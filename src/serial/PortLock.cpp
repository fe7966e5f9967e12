/*
 * Guards a device against a second open, both within this process and by other processes. The
 * constructor first claims the canonical device path in a process-wide set under tableMutex, then
 * tries to create a UUCP-style lock file with O_EXCL, taking over files whose recorded owner is no
 * longer running. If the lock file step throws, the set entry is rolled back. The destructor
 * removes the lock file only while it still names this process, then frees the set entry.
 */
#include "serial/PortLock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include "serial/SerialErrors.h"

namespace qvx {
namespace fs = std::filesystem;

namespace {

std::mutex tableMutex;
std::set<std::string> openDevices;
fs::path lockDir = "/var/lock";

// Resolving symlinks lets two names of one device share a key; if resolution fails, the name is
// used as given.
std::string canonicalDevice(const std::string& device) {
  std::error_code ec;
  fs::path canonical = fs::canonical(device, ec);
  return ec ? device : canonical.string();
}

// Signal 0 only probes: EPERM means the process exists but belongs to another user.
bool processAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The PID in a lock file (ten characters and a newline); 0 when unreadable.
long readLockOwner(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  // strtol skips the leading spaces of the right-aligned ten-character field.
  return std::strtol(text, nullptr, 10);
}

// Writes our lock file; false when the directory does not allow it.
// Raises ecHardware when a live process owns the lock.
bool writeLockFile(const fs::path& file) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    // O_EXCL makes creation atomic, so two processes racing for a free lock cannot both succeed.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char text[16];
      int len = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
      bool ok = write(fd, text, len) == len;
      close(fd);
      if (!ok) {
        unlink(file.c_str());
        return false;
      }
      return true;
    }
    if (errno != EEXIST) return false;  // no lock directory, or not writable
    long owner = readLockOwner(file);
    // An empty or unreadable file on the first attempt may belong to an owner still writing it, so
    // it is read once more.
    if (owner == 0 && attempt == 0) {
      // Possibly being written this very moment: look again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      owner = readLockOwner(file);
    }
    // A file naming this process is treated as stale and replaced.
    if (owner > 0 && owner != getpid() && processAlive(owner)) throw ESerialError(ecHardware, file.string());
    unlink(file.c_str());  // stale: its owner is gone
  }
  throw ESerialError(ecHardware, file.string());
}

}  // namespace

fs::path PortLock::lockDirectory() {
  std::lock_guard lock(tableMutex);
  return lockDir;
}

void PortLock::setLockDirectory(fs::path dir) {
  std::lock_guard lock(tableMutex);
  lockDir = std::move(dir);
}

fs::path PortLock::lockFileFor(const std::string& device) {
  std::string name = device;
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  for (char& c : name)
    if (c == '/') c = '_';
  return lockDirectory() / ("LCK.." + name);
}

PortLock::PortLock(const std::string& device) : key_(canonicalDevice(device)) {
  {
    std::lock_guard lock(tableMutex);
    // The set is claimed before the lock file, so a second open in this process fails with
    // ecAlreadyOpen and leaves the file alone.
    if (!openDevices.insert(key_).second) throw ESerialError(ecAlreadyOpen, device);
  }
  try {
    fs::path file = lockFileFor(key_);
    if (writeLockFile(file)) lockFile_ = file;
  } catch (...) {
    std::lock_guard lock(tableMutex);
    openDevices.erase(key_);
    throw;
  }
}

PortLock::~PortLock() {
  // Checking the owner keeps a lock that another process has taken over from being deleted.
  if (!lockFile_.empty() && readLockOwner(lockFile_) == getpid()) unlink(lockFile_.c_str());
  std::lock_guard lock(tableMutex);
  openDevices.erase(key_);
}

}  // namespace qvx
