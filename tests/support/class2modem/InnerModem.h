#pragma once
// The test modem's own DSP: a Class 1 modem (spandsp's T.31 emulation, see
// tests/support/faxmodem) driven through its device with T.31 commands. It
// provides the T.30 building blocks: HDLC frames, training and page carriers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "class2modem/Channel.h"

namespace qvx::test {

struct HdlcFrame {
  std::uint8_t control = 0x13;  // 0x13 final, 0x03 not final
  std::uint8_t fcf = 0;
  std::vector<std::uint8_t> fif;
  bool final() const { return (control & 0x10) != 0; }
  std::uint8_t code() const { return std::uint8_t(fcf & 0xFE); }  // without the X bit
};

class InnerModem {
 public:
  explicit InnerModem(Channel& channel) : ch_(channel) {}

  // Sends a command and returns the first final result line ("OK",
  // "CONNECT", "ERROR", "NO CARRIER", "BUSY", ...); "" on time-out.
  std::string command(const std::string& cmd, int timeoutMs = 5000);
  // Next non-empty line; "" on time-out.
  std::string readLine(int timeoutMs);

  // Sends frames in one V.21 transmission; withCommand false when the modem
  // is already in frame-sending mode (after ATA). False on failure.
  bool sendFrames(const std::vector<HdlcFrame>& frames, bool withCommand = true);

  enum class Rx { Frame, BadFrame, Timeout, NoCarrier, Hangup };
  // Receives one frame; withCommand false when the modem is already in
  // frame-receiving mode and has said CONNECT (after ATD). Gives up after timeoutMs without a
  // carrier.
  Rx receiveFrame(HdlcFrame& frame, int timeoutMs, bool withCommand = true);
  // Receives frames up to the final one (or a failure).
  Rx receiveFrames(std::vector<HdlcFrame>& frames, int timeoutMs, bool withCommand = true);

  // Starts a page or training carrier ("AT+FTM=" code); true at CONNECT.
  bool startTransmit(const std::string& code);
  // Sends DLE-escaped data bytes; data already escaped goes through putRaw.
  void putData(const std::uint8_t* data, size_t n);
  void putRaw(std::string_view bytes) { ch_.write(bytes); }
  // Ends the carrier (DLE ETX) and waits until it is sent ("OK").
  bool endTransmit(int timeoutMs = 120000);

  // Starts receiving a carrier ("AT+FRM=" code) without waiting.
  void startReceive(const std::string& code);
  // Waits for the carrier of startReceive: true at CONNECT.
  bool waitReceiveConnect(int timeoutMs);
  // Next data byte of the carrier: 0..255, -2 at its end (DLE ETX), -1 on
  // time-out.
  int receiveByte(int timeoutMs);
  // Stops a reception in progress (any character aborts it) and waits for
  // the modem's result.
  void abortReceive();

  // Silence on the line for ms (AT+FTS / AT+FRS style waits).
  void silence(int ms);
  void hangUp();

  Channel& channel() { return ch_; }
  void setTrace(bool on) { trace_ = on; }

 private:
  Channel& ch_;
  std::string line_;
  bool trace_ = false;
};

}  // namespace qvx::test
