/*
 * Builds a pseudo-terminal pair for tests. It opens the non-blocking master and unlocks it, then
 * opens the slave once and sets it to raw mode. When a link path is given, it also points a
 * symbolic link at the slave device. Each failure in the constructor closes the descriptors
 * already opened before it throws. The destructor removes the link and closes both descriptors.
 */
#include "pty/PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace qvx::test {

// Returns quietly when tcgetattr fails, for example on a descriptor that is not a terminal, and
// ignores the result of tcsetattr.
void makeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
}

PseudoTerminal::PseudoTerminal(const std::string& linkPath) : linkPath_(linkPath) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (master_ >= 0) close(master_);
    throw std::runtime_error("cannot create a pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    close(master_);
    throw std::runtime_error("no pseudo-terminal name");
  }
  devicePath_ = name;
  // This descriptor is held for the object's whole lifetime and only ever receives the raw
  // settings.
  slaveKeeper_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slaveKeeper_ < 0) {
    close(master_);
    throw std::runtime_error("cannot open " + devicePath_);
  }
  makeRaw(slaveKeeper_);
  if (!linkPath_.empty()) {
    // Removes whatever already sits at the link path, because symlink fails when its target path
    // exists.
    unlink(linkPath_.c_str());
    if (symlink(devicePath_.c_str(), linkPath_.c_str()) != 0) {
      close(slaveKeeper_);
      close(master_);
      throw std::runtime_error("cannot link " + linkPath_);
    }
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (!linkPath_.empty()) unlink(linkPath_.c_str());
  close(slaveKeeper_);
  close(master_);
}

}  // namespace qvx::test
