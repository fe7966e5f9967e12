#pragma once
// A pseudo-terminal for a simulated modem: the program under test opens
// devicePath() like a serial port, the modem reads and writes masterFd()
// (non-blocking). The slave side is kept open and raw, so the line stays up
// while the program closes and opens it again; a symbolic link to the device
// is made when linkPath is given and removed with the terminal.
#include <string>

namespace qvx::test {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(const std::string& linkPath = "");
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int masterFd() const { return master_; }
  const std::string& devicePath() const { return devicePath_; }

 private:
  int master_ = -1;
  int slaveKeeper_ = -1;
  std::string devicePath_;
  std::string linkPath_;
};

// Puts a terminal device into raw mode.
void makeRaw(int fd);

}  // namespace qvx::test
