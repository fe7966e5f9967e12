#pragma once
// A fax machine in software: spandsp's T.30 fax terminal on the line. It
// answers calls and receives into a TIFF file, or calls and sends a TIFF file.
// Each call runs a fresh T.30 session; the results of the last one are kept.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "faxmodem/SimLine.h"

namespace qvx::test {

struct FaxTerminalOptions {
  std::string ident = "SPANDSP PEER";
  std::string receiveTiff;  // where an answered call stores its pages
  std::string sendTiff;     // what a call placed by the terminal sends
  bool v17 = true;          // offer 14400/12000 (V.17) besides V.29 and V.27ter
  bool v29 = true;          // offer 9600/7200 (V.29)
  // Vanish from the line (silence, no goodbye) this long after the given
  // number of pages has been confirmed; -1 never.
  int dropAfterPages = -1;
  int dropDelayMs = 0;
};

// What the last T.30 session ended with.
struct FaxTerminalResult {
  bool finished = false;     // phase E reached
  int completionCode = -1;   // spandsp's T30_ERR_... code, 0 = OK
  std::string completionText;
  int pagesTransferred = 0;
  int bitRate = 0;
  std::string remoteIdent;
};

class FaxTerminal : public Station {
 public:
  explicit FaxTerminal(FaxTerminalOptions options);
  ~FaxTerminal() override;

  // Places a call to the other station (thread safe): the terminal then sends
  // options.sendTiff once the call is answered.
  void placeCall();
  FaxTerminalResult result() const;
  // Waits up to timeoutMs for phase E of the current or next session.
  bool waitFinished(int timeoutMs) const;

  void transmit(std::int16_t* amp, int n) override;
  void receive(std::int16_t* amp, int n) override;
  bool answersByItself() const override { return true; }
  void incomingCall() override;
  void callAnswered() override;
  void lineDropped() override;

 private:
  struct Impl;
  void startSession(bool calling);
  void endSession();
  static void phaseE(void* t30, void* user, int code);
  static int phaseD(void* t30, void* user, int result);

  FaxTerminalOptions options_;
  std::unique_ptr<Impl> impl_;
  mutable std::mutex mutex_;
  FaxTerminalResult result_;
  int pagesConfirmed_ = 0;
  std::int64_t dropAtMs_ = -1;
};

}  // namespace qvx::test
