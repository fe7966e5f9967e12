// qvx-faxmodem: a Class 1 fax modem on a pseudo-terminal for trying fax
// programs without hardware. Its line leads to a software fax machine (which
// answers and receives into a TIFF file, or calls and sends one) or to a
// second modem on a second pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "faxmodem/FaxModemRig.h"

using namespace qvx::test;

namespace {
// The signal handler only sets this flag; the main loop checks it every 50 ms.
volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage() {
  std::fputs(
      "usage: qvx-faxmodem --link PATH [options]\n"
      "  --link PATH           symbolic link to the modem's device\n"
      "  --link2 PATH          a second modem on the line instead of a fax machine\n"
      "  --receive FILE.tif    the fax machine answers and stores pages here\n"
      "  --send FILE.tif       the fax machine calls the modem and sends this file\n"
      "  --call-after-ms N     when to place that call (default 1000)\n"
      "  --ident ID            the fax machine's identifier\n"
      "  --busy N              the first N calls get a busy signal (-1: all)\n"
      "  --no-answer           calls ring but are never answered\n"
      "  --max-bps 14400|9600|4800  fastest modulation the fax machine offers\n"
      "  --attenuate DB        line loss\n"
      "  --noise DBM0          white noise on the line\n"
      "  --drop-after-pages N  the fax machine vanishes after N confirmed pages\n"
      "  --drop-delay-ms MS    ... this long after the page\n"
      "  --exit-when-done      exit after the fax machine's session ends\n"
      "  --timeout S           exit after S seconds in any case\n",
      stderr);
}
}  // namespace

int main(int argc, char** argv) {
  std::string link, link2;
  FaxTerminalOptions options;
  SimLine::CallPolicy policy;
  LineImpairment impairment;
  int callAfterMs = 1000;
  bool exitWhenDone = false;
  int timeoutS = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument that follows an option. If there is none, it prints usage and exits with
    // code 2. The stoi and stod calls around it throw on non-numeric text.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--link") link = next();
    else if (a == "--link2") link2 = next();
    else if (a == "--receive") options.receiveTiff = next();
    else if (a == "--send") options.sendTiff = next();
    else if (a == "--call-after-ms") callAfterMs = std::stoi(next());
    else if (a == "--ident") options.ident = next();
    else if (a == "--busy") policy.busyCalls = std::stoi(next());
    else if (a == "--no-answer") policy.neverAnswer = true;
    else if (a == "--max-bps") {
      // 14400 enables V.17 and V.29, 9600 enables only V.29, and 4800 enables neither. Any value
      // above 9600 counts as 14400.
      const int bps = std::stoi(next());
      options.v17 = bps > 9600;
      options.v29 = bps > 4800;
    } else if (a == "--attenuate") impairment.attenuationDb = std::stod(next());
    else if (a == "--noise") impairment.noiseDbm0 = std::stod(next());
    else if (a == "--drop-after-pages") options.dropAfterPages = std::stoi(next());
    else if (a == "--drop-delay-ms") options.dropDelayMs = std::stoi(next());
    else if (a == "--exit-when-done") exitWhenDone = true;
    else if (a == "--timeout") timeoutS = std::stoi(next());
    else {
      usage();
      return 2;
    }
  }
  // --link is the only option that must be given.
  if (link.empty()) {
    usage();
    return 2;
  }
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  // With SIGPIPE ignored, a write to a closed peer returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  // With --link2, two modems are joined and terminal stays null. Calling, exiting when done and
  // the RESULT line then never happen.
  std::unique_ptr<SimLine> line;
  FaxTerminal* terminal = nullptr;
  if (!link2.empty()) {
    auto a = std::make_unique<PtyModem>(link);
    auto b = std::make_unique<PtyModem>(link2);
    // The READY line is printed and flushed before the line starts, so a script can wait for it
    // and read the device paths from it.
    std::printf("READY %s %s\n", a->devicePath().c_str(), b->devicePath().c_str());
    line = std::make_unique<SimLine>(std::move(a), std::move(b));
  } else {
    auto m = std::make_unique<PtyModem>(link);
    auto t = std::make_unique<FaxTerminal>(options);
    // This pointer stays valid while line owns the terminal; it is read after stop() but before
    // reset().
    terminal = t.get();
    std::printf("READY %s\n", m->devicePath().c_str());
    line = std::make_unique<SimLine>(std::move(m), std::move(t));
  }
  std::fflush(stdout);
  line->setCallPolicy(policy);
  line->setImpairment(impairment);
  line->start();

  const auto start = std::chrono::steady_clock::now();
  bool called = false;
  int rc = 0;
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count();
    // The call is placed once, only when a fax machine is on the line and --send was given, once
    // callAfterMs has passed (1000 ms by default).
    if (terminal && !options.sendTiff.empty() && !called && elapsed >= callAfterMs) {
      called = true;
      terminal->placeCall();
    }
    if (terminal && exitWhenDone && terminal->result().finished) {
      // Leave the caller's modem a moment to hang up before it goes away.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      break;
    }
    // Elapsed time is in milliseconds and the timeout in seconds. Running out of time exits with
    // code 3 and keeps that code.
    if (timeoutS > 0 && elapsed >= timeoutS * 1000LL) {
      rc = 3;
      break;
    }
  }
  // The line is stopped before the result is read, so the result is final.
  line->stop();
  if (terminal) {
    const FaxTerminalResult r = terminal->result();
    std::printf("RESULT finished=%d code=%d pages=%d bps=%d remote=\"%s\" text=\"%s\"\n", r.finished ? 1 : 0,
                r.completionCode, r.pagesTransferred, r.bitRate, r.remoteIdent.c_str(),
                r.completionText.c_str());
    // With --exit-when-done and no timeout, the exit code is 0 only for a finished session with
    // completion code 0, otherwise 1. Without that option the code stays 0 (or 3).
    if (exitWhenDone && rc == 0) rc = r.finished && r.completionCode == 0 ? 0 : 1;
  }
  line.reset();  // closes the TIFF files and removes the links
  return rc;
}
