// qvxfax receive: waits for fax calls and stores the faxes as APF files.
#include <filesystem>
#include <iostream>

#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "common/ProgramDirectory.h"
#include "faxengine/FaxCodes.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax receive --port N|--device DEV [--dir DIR] [--ring N] [--one] [--class ...]\n"
    "                      [--bps N] [--station-id ID]\n\n"
    "Answers fax calls and stores each fax in DIR (default: the data directory's\n"
    "receive folder) as FAXnnnn.APF. With --one it ends after the first fax and\n"
    "exits 0 when that fax came through; otherwise it runs until interrupted.\n";

int runReceive(const std::vector<std::string>& argv) {
  // The receive options that take a value, plus the shared port options read by portFromArgs.
  std::set<std::string> values = {"--dir", "--ring", "--class", "--bps", "--station-id"};
  values.insert(kPortOptions.begin(), kPortOptions.end());
  Args args(argv, values, {"--one"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  if (!args.positionals().empty()) throw UsageError("receive takes no file arguments");
  ensureEventLoop();
  auto port = portFromArgs(args);
  std::string dir = args.value("--dir", "");
  // With no --dir, the faxes go to "receive" under programDirectory().
  if (dir.empty()) dir = (std::filesystem::path(programDirectory()) / "receive").string();
  std::error_code ec;
  // The error_code overload keeps a failed create from throwing here, and ec is not read
  // afterwards.
  std::filesystem::create_directories(dir, ec);
  TQvxReceiveFax fax(port.get());
  fax.SetFaxClass(faxClassFromArgs(args, fcDetect));
  fax.SetDesiredBPS(args.integer("--bps", 9600, 2400, 14400));
  fax.SetStationID(args.value("--station-id", ""));
  fax.SetAnswerOnRing(args.integer("--ring", 1, 1, 20));
  fax.SetOneFax(args.has("--one"));
  fax.SetDestinationDir(dir);
  printProgress(fax);
  int received = 0, failed = 0;
  // Counts each logged result. An OK receipt is also printed with the file and the remote station
  // ID; a failed fax and a skipped fax both count as failures.
  fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
    if (code == lfaxReceiveOk) {
      ++received;
      std::cout << "Received " << cp.FaxFile() << " from \"" << cp.RemoteStationID() << "\"" << std::endl;
    } else if (code == lfaxReceiveFail || code == lfaxReceiveSkip) {
      ++failed;
    }
  };
  // A session that cannot start throws EFaxSessionError, and the command ends with 1 before any
  // waiting begins.
  try {
    fax.BeginReceiving();
  } catch (const EFaxSessionError& e) {
    std::cerr << "qvxfax receive: " << e.what() << " (" << e.ErrorCode() << ")\n";
    return 1;
  }
  const int code = runUntilFinish(fax);
  std::cout << (code == 0 ? std::string("Finished") : "Fax failed: " + faxEngineErrorText(code)) << std::endl;
  // Exit 0 needs a zero engine code, no failed or skipped fax, and at least one fax received, so a
  // run ending with code 0 that got no fax still exits 1.
  return code == 0 && failed == 0 && received > 0 ? 0 : 1;
}

const CommandRegistrar registrar({"receive", "receive faxes through a fax modem", kUsage, runReceive});

}  // namespace
}  // namespace qvx::cli
