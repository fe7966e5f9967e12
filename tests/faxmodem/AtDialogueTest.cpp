// The test fax modem answers like a Class 1 modem: commands over its
// pseudo-terminal, a call to the fax machine, and HDLC frames from it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "faxmodem/FaxModemRig.h"

namespace qvx::test {
namespace {

// A program's end of the modem: raw pseudo-terminal, commands, answers.
class Dte {
 public:
  explicit Dte(const std::string& device) : fd_(open(device.c_str(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~Dte() { close(fd_); }
  // Sends a command and collects the answer until `until` arrives.
  std::string command(const std::string& text, const std::string& until, int ms = 5000) {
    const std::string line = text + "\r";
    EXPECT_EQ(write(fd_, line.data(), line.size()), ssize_t(line.size()));
    return readUntil(until, ms);
  }
  std::string readUntil(const std::string& until, int ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[512];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
      }
    }
    return got;
  }

 private:
  int fd_;
};

TEST(FaxModem, CommandsAndFramesFromTheFaxMachine) {
  FaxTerminalOptions options;
  options.ident = "FAR END";
  TerminalRig rig(options);
  Dte dte(rig.modem->devicePath());
  EXPECT_NE(dte.command("ATE0", "OK").find("OK"), std::string::npos);
  EXPECT_NE(dte.command("AT+FCLASS=?", "OK").find("1"), std::string::npos);
  EXPECT_NE(dte.command("AT+FTM=?", "OK").find("145"), std::string::npos);
  EXPECT_NE(dte.command("AT+FCLASS=1", "OK").find("OK"), std::string::npos);
  // The call: CONNECT, then the fax machine's CSI (not final) and DIS.
  const std::string first = dte.command("ATD5551234", "OK\r\n", 15000);
  ASSERT_NE(first.find("CONNECT"), std::string::npos) << first;
  const size_t csi = first.find("\xFF\x03\x40");
  ASSERT_NE(csi, std::string::npos);
  const std::string id = first.substr(csi + 3, 20);
  EXPECT_EQ(std::string(id.rbegin(), id.rend()), "             FAR END");
  const std::string second = dte.command("AT+FRH=3", "OK\r\n", 5000);
  const size_t dis = second.find("\xFF\x13\x80");
  ASSERT_NE(dis, std::string::npos) << second;
  EXPECT_EQ(std::uint8_t(second[dis + 4]) & 0x40, 0x40);  // fine resolution offered
  dte.command("ATH0", "OK");
}

TEST(FaxModem, BusyAndRingingLines) {
  {
    SimLine::CallPolicy busy;
    busy.busyCalls = -1;
    TerminalRig rig(FaxTerminalOptions{}, busy);
    Dte dte(rig.modem->devicePath());
    dte.command("AT+FCLASS=1", "OK");
    EXPECT_NE(dte.command("ATD1", "BUSY", 5000).find("BUSY"), std::string::npos);
  }
  ModemPairRig pair;
  Dte caller(pair.caller->devicePath()), callee(pair.callee->devicePath());
  caller.command("AT+FCLASS=1", "OK");
  callee.command("AT+FCLASS=1", "OK");
  caller.command("ATD2", "\n", 200);
  EXPECT_NE(callee.readUntil("RING", 5000).find("RING"), std::string::npos);
  // Answering starts the fax handshake: the caller hears the answerer's frames.
  callee.command("ATA", "CONNECT", 8000);
  EXPECT_NE(caller.readUntil("CONNECT", 10000).find("CONNECT"), std::string::npos);
}

}  // namespace
}  // namespace qvx::test
