// qvx-class2modem: a Class 2 and Class 2.0 fax modem on a pseudo-terminal for
// trying fax programs without hardware. Its line leads to a software fax
// machine that answers and receives into a TIFF file, or calls and sends one.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "class2modem/Class2Rig.h"

using namespace qvx::test;

namespace {
// Set only by the SIGINT and SIGTERM handler and polled by the main loop every 50 ms, so a signal
// ends the run at the next poll.
volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage() {
  std::fputs(
      "usage: qvx-class2modem --link PATH [options]\n"
      "  --link PATH           symbolic link to the modem's device\n"
      "  --receive FILE.tif    the fax machine answers and stores pages here\n"
      "  --send FILE.tif       the fax machine calls the modem and sends this file\n"
      "  --call-after-ms N     when to place that call (default 1000)\n"
      "  --ident ID            the fax machine's identifier\n"
      "  --classes LIST        the modem's answer to AT+FCLASS=? (default 0,2,2.0)\n"
      "  --resend N            the next N pages get page status 2 (RTN)\n"
      "  --hangup-after-pages N  the modem drops the call in the page after N pages\n"
      "  --max-bps 14400|9600|4800  fastest modulation the fax machine offers\n"
      "  --busy N              the first N calls get a busy signal (-1: all)\n"
      "  --no-answer           calls ring but are never answered\n"
      "  --drop-after-pages N  the fax machine vanishes after N confirmed pages\n"
      "  --trace               log the modem's dialogue to standard error\n"
      "  --exit-when-done      exit after the fax machine's session ends\n"
      "  --timeout S           exit after S seconds in any case\n",
      stderr);
}
}  // namespace

int main(int argc, char** argv) {
  FaxTerminalOptions terminal;
  Class2ModemOptions modem;
  SimLine::CallPolicy policy;
  int callAfterMs = 1000, timeoutS = 0;
  bool exitWhenDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option missing its argument prints the usage and exits with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--link") modem.linkPath = next();
    else if (a == "--receive") terminal.receiveTiff = next();
    else if (a == "--send") terminal.sendTiff = next();
    else if (a == "--call-after-ms") callAfterMs = std::stoi(next());
    else if (a == "--ident") terminal.ident = next();
    else if (a == "--classes") modem.classList = next();
    else if (a == "--resend") modem.resendPages = std::stoi(next());
    else if (a == "--hangup-after-pages") modem.hangupAfterPages = std::stoi(next());
    else if (a == "--max-bps") {
      // Any number is accepted and compared with the thresholds: 14400 or 12000 enables V.17 and
      // V.29, 9600 only V.29, and 4800 neither.
      const int bps = std::stoi(next());
      terminal.v17 = bps > 9600;
      terminal.v29 = bps > 4800;
    } else if (a == "--busy") policy.busyCalls = std::stoi(next());
    else if (a == "--no-answer") policy.neverAnswer = true;
    else if (a == "--drop-after-pages") terminal.dropAfterPages = std::stoi(next());
    else if (a == "--trace") modem.trace = true;
    else if (a == "--exit-when-done") exitWhenDone = true;
    else if (a == "--timeout") timeoutS = std::stoi(next());
    else {
      usage();
      return 2;
    }
  }
  // --link is the only mandatory option; without it the exit status is 2, as for an unknown
  // option.
  if (modem.linkPath.empty()) {
    usage();
    return 2;
  }
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  // Ignoring SIGPIPE turns a write to a closed peer into an error return instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  auto rig = std::make_unique<Class2Rig>(terminal, modem, policy);
  // READY and the device path are flushed at once after the rig is built, so a parent reading
  // standard output learns when the device is there.
  std::printf("READY %s\n", rig->modem->devicePath().c_str());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  bool called = false;
  int rc = 0;
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The call is placed once, only in send mode, after callAfterMs have passed since start.
    if (!terminal.sendTiff.empty() && !called && elapsed >= callAfterMs) {
      called = true;
      rig->terminal().placeCall();
    }
    // With --exit-when-done the loop ends once the fax machine's session has finished, after the
    // hang-up wait below.
    if (exitWhenDone && rig->terminal().result().finished) {
      // The modem still ends its side of the call: it reports the hang-up to
      // the program driving it.
      for (int i = 0; i < 200 && rig->modem->lastHangupCode() < 0 && !stopRequested; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The loop above waits at most 200 × 50 ms = 10 s for a hang-up code; this fixed half second
      // follows either way.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      break;
    }
    // --timeout ends the run with status 3, whatever the session reached.
    if (timeoutS > 0 && elapsed >= timeoutS * 1000LL) {
      rc = 3;
      break;
    }
  }
  const FaxTerminalResult r = rig->terminal().result();
  // One RESULT line with the fax machine's outcome and the modem's page counts; hangup stays
  // negative while the modem has reported none.
  std::printf("RESULT finished=%d code=%d pages=%d bps=%d remote=\"%s\" text=\"%s\" modem_sent=%d modem_received=%d hangup=%d\n",
              r.finished ? 1 : 0, r.completionCode, r.pagesTransferred, r.bitRate, r.remoteIdent.c_str(),
              r.completionText.c_str(), rig->modem->pagesSent(), rig->modem->pagesReceived(),
              rig->modem->lastHangupCode());
  // Only with --exit-when-done does the status reflect the outcome: 0 for a finished session with
  // code 0, otherwise 1. Without that option, a stop by signal exits 0.
  if (exitWhenDone && rc == 0) rc = r.finished && r.completionCode == 0 ? 0 : 1;
  // The modem is destroyed first, while the rest of the rig still exists.
  rig->modem.reset();
  rig.reset();  // closes the TIFF files and removes the links
  return rc;
}
