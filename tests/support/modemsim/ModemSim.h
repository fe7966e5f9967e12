#pragma once
// A scriptable Hayes modem on a pseudo-terminal, run by its own thread.
// Open devicePath() as a serial port (map a COM number to it with
// qvx::setPortDevices). The modem echoes, answers AT command lines with
// OK/ERROR (verbose or numeric), knows E, V, Q, Z and &F, and answers any
// other command OK unless told otherwise. Tests script it:
//
//   answers ......... setAnswer (information lines + final result per command), setCommandHook
//   misbehaviour .... setSilent (answers nothing), setReplyDelay (answers slowly),
//                     setDropEvery (loses bytes it sends), setLineRate (a slow line)
//   unsolicited ..... send (any bytes), ring ("RING")
//   data phases ..... setRawHandler (received bytes bypass the command parser)
//   observation ..... commands, received, waitForCommands, waitForReceived
//
// Later fax behaviour plugs in through setCommandHook and setRawHandler.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvx::test {

enum class ModemResult { Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4, None = -1 };

// What the modem answers to one command line.
struct ModemReply {
  std::vector<std::string> lines;  // information lines before the result
  ModemResult result = ModemResult::Ok;
};

class ModemSim {
 public:
  using CommandHook = std::function<std::optional<ModemReply>(const std::string& line)>;
  using RawHandler = std::function<void(const std::uint8_t* bytes, std::size_t n)>;

  ModemSim();
  ~ModemSim();
  ModemSim(const ModemSim&) = delete;
  ModemSim& operator=(const ModemSim&) = delete;

  // The slave device, e.g. "/dev/pts/4".
  const std::string& devicePath() const { return device_; }

  // --- behaviour ----------------------------------------------------------
  void setEcho(bool on);     // as ATE1 / ATE0; on at start
  void setVerbose(bool on);  // as ATV1 / ATV0; on at start
  bool echo() const;
  bool verbose() const;
  // Answer for a command line, matched upper-cased and whole ("AT+FCLASS=?"),
  // or as a prefix when the key ends in '*' ("ATD*").
  void setAnswer(const std::string& command, ModemReply reply);
  // Asked before the built-in answers; return nullopt to leave the line to them.
  void setCommandHook(CommandHook hook);
  void setSilent(bool on);                          // no echo, no answer (commands still logged)
  void setReplyDelay(std::chrono::milliseconds d);  // answers (not echo) this late
  void setDropEvery(int n);                         // every n-th byte sent is lost; 0 none
  void setLineRate(int bitsPerSecond);              // output paced at 10 bits a byte; 0 unpaced
  void setRawHandler(RawHandler handler);           // nullptr: back to commands
  void setKeepLog(bool on);                         // keep received bytes (on at start)

  // --- actions ------------------------------------------------------------
  void send(std::string_view bytes);
  void ring();  // "\r\nRING\r\n", or "2\r" when not verbose

  // --- observation --------------------------------------------------------
  std::vector<std::string> commands() const;  // command lines received, as sent (no CR)
  std::string received() const;               // every byte received
  void clearLog();
  bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
  bool waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const;
  std::size_t bytesSent() const;
  bool outputIdle() const;  // nothing waiting to be sent

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  std::string device_;
};

}  // namespace qvx::test
