#pragma once
// A Class 1 fax modem on a pseudo-terminal: spandsp's T.31 modem emulation
// with its AT command interpreter. The program under test opens the slave
// side (devicePath()) like a serial port; the modem's audio goes to the line.
#include <memory>
#include <string>

#include "faxmodem/SimLine.h"
#include "pty/PseudoTerminal.h"

namespace qvx::test {

class PtyModem : public Station {
 public:
  // linkPath: when not empty, a symbolic link to the slave device is made
  // there (removed again by the destructor).
  explicit PtyModem(const std::string& linkPath = "");
  ~PtyModem() override;

  const std::string& devicePath() const { return pty_.devicePath(); }

  void transmit(std::int16_t* amp, int n) override;
  void receive(std::int16_t* amp, int n) override;
  int pollDescriptor() const override { return master_; }
  short pollEvents() const override;
  void service(short revents) override;

  void incomingCall() override;
  void callAnswered() override;
  void callBusy() override;
  void callNoAnswer() override;
  void lineDropped() override;

 private:
  struct Impl;
  static int atTx(void* s, void* user, const unsigned char* buf, unsigned long len);
  static int control(void* s, void* user, int op, const char* num);
  void queueEvent(int event);
  void flushOutput();

  std::unique_ptr<Impl> impl_;
  PseudoTerminal pty_;
  int master_;  // pty_'s master side
};

}  // namespace qvx::test
