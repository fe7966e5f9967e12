#pragma once
// Keeps two programs, or two ports of this program, off one device.
//
// Between programs: a UUCP lock file in the lock directory (/var/lock),
// "LCK.." + the device path without "/dev/" and with each further "/" as "_",
// holding the owner's PID as ten characters and a newline. A lock left by a
// process that no longer runs is taken over. Where the lock directory does
// not exist or cannot be written, the port opens without a lock file.
// Within this process: a table of the devices open now.
#include <filesystem>
#include <string>

namespace qvx {

class PortLock {
 public:
  // Raises ESerialError(ecAlreadyOpen) when this process holds the device,
  // ESerialError(ecHardware) when a live process holds its lock file.
  explicit PortLock(const std::string& device);
  ~PortLock();  // removes the lock file and frees the device
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // The lock file of a device ("/dev/pts/3" gives <dir>/LCK..pts_3).
  static std::filesystem::path lockFileFor(const std::string& device);
  // The lock directory; tests may point it elsewhere.
  static std::filesystem::path lockDirectory();
  static void setLockDirectory(std::filesystem::path dir);

 private:
  std::string key_;                 // the device as this process knows it
  std::filesystem::path lockFile_;  // empty when no lock file was written
};

}  // namespace qvx
