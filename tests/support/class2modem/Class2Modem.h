#pragma once
// A Class 2 and Class 2.0 fax modem for tests. The program under test opens
// devicePath() like a serial port and drives the modem with the Class 2
// (SP-2388 style) or Class 2.0 (T.32) commands; the modem runs the T.30
// session itself over its inner Class 1 DSP (spandsp's T.31 emulation on a
// simulated line), so every page really crosses a fax protocol.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "class2modem/Channel.h"
#include "class2modem/FaxParams.h"
#include "class2modem/InnerModem.h"
#include "pty/PseudoTerminal.h"

namespace qvx::test {

struct Class2ModemOptions {
  std::string linkPath;                // symbolic link to the device, if any
  std::string classList = "0,2,2.0";   // the answer to AT+FCLASS=?
  // The next this many pages that cross the line get page status 2 (resend):
  // a received page is answered RTN, so the far end sends it again; a sent
  // page is reported with +FPTS:2 / +FPS:2 although the far end confirmed it
  // (it is followed by MPS, so the far end waits for the page sent again).
  int resendPages = 0;
  // After this many pages the modem drops the call in the middle of the next
  // page and reports a hang-up; -1 never.
  int hangupAfterPages = -1;
  bool trace = false;  // log the DTE dialogue to standard error
};

class Class2Modem {
 public:
  // innerDevice: the device of the Class 1 modem that carries the audio.
  Class2Modem(const std::string& innerDevice, Class2ModemOptions options = {});
  ~Class2Modem();
  Class2Modem(const Class2Modem&) = delete;
  Class2Modem& operator=(const Class2Modem&) = delete;

  const std::string& devicePath() const { return dte_.devicePath(); }

  // Pages confirmed (MCF) across the line in each direction, and the last
  // hang-up code reported (T.32 numbering, -1 none yet).
  int pagesSent() const { return pagesSent_.load(); }
  int pagesReceived() const { return pagesReceived_.load(); }
  int lastHangupCode() const { return lastHangup_.load(); }
  // What the program did: its command lines in order, and the character
  // that ended each page it sent (ETX in Class 2, "," ";" "." in Class 2.0).
  std::vector<std::string> commands() const;
  std::string pageEnds() const;

 private:
  enum class Cls { Data, One, Two, TwoZero };
  enum class Ppm { MPS, EOM, EOP };
  struct SessionFailed {
    int code;
  };

  void run();
  void idleStep();
  void execute(const std::string& line);
  bool extended(const std::string& name, char form, const std::string& value);
  bool classCommand(char form, const std::string& value);

  // Results and reports to the DTE.
  void result(const char* text);
  void info(const std::string& text);
  void report(const char* c2, const char* c20, const std::string& value);
  std::string hangupText(int code) const;

  // Transmitting station (placed the call).
  void dial(const std::string& number);
  void fdt();
  void fet(Ppm ppm);
  void trainAndSendDcs();
  char relayPageData(bool hangupMidPage);
  void postPage(Ppm ppm);
  // Receiving station (answered).
  void answer();
  void receivePhaseB(bool sendDis, bool answering = false);
  void fdr();
  void receivePage();
  void receivePostPage();

  void fail(int code);  // hangs up, reports and ends the session
  void endSession();
  void collectRemoteFrames(const std::vector<HdlcFrame>& frames);
  bool isFax() const { return cls_ == Cls::Two || cls_ == Cls::TwoZero; }
  bool c20() const { return cls_ == Cls::TwoZero; }
  std::string& param(const std::string& name);
  bool reportFlag(int index) const;  // +FNR fields in Class 2.0

  Class2ModemOptions options_;
  PseudoTerminal dte_;
  Channel dteCh_;
  Channel innerCh_;
  InnerModem inner_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  // Command state.
  std::string cmdLine_;
  bool echo_ = true, verbose_ = true, quiet_ = false;
  int sreg_[100] = {};
  Cls cls_ = Cls::Data;
  std::map<std::string, std::string> params_;  // by Class 2.0 name
  FaxParams fis_, fcc_;
  int rings_ = 0;

  // Session state.
  bool connected_ = false, caller_ = false;
  bool haveDis_ = false, needTraining_ = true, afterCfr_ = false;
  bool awaitingFet_ = false;
  enum class RxNext { None, FirstPage, AfterPage } rxNext_ = RxNext::None;
  Ppm rxPpm_ = Ppm::EOP;
  FaxParams remote_, session_;
  int resendLeft_ = 0;
  bool forceResend_ = false;
  int pagesOnLine_ = 0;  // pages that crossed the line in this modem's life

  std::atomic<int> pagesSent_{0}, pagesReceived_{0}, lastHangup_{-1};
  mutable std::mutex logMutex_;
  std::vector<std::string> commands_;
  std::string pageEnds_;
};

}  // namespace qvx::test
