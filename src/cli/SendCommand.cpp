// qvxfax send: sends APF fax files through a fax modem.
#include <iostream>

#include "cli/Command.h"
#include "cli/FaxCliSupport.h"
#include "faxengine/FaxCodes.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax send --port N|--device DEV --number NUMBER [--class detect|1|2|2.0] [--bps N]\n"
    "                   [--ecm] [--station-id ID] [--header TEXT] [--cover FILE]\n"
    "                   [--dial-prefix P] [--attempts N] [--retry-wait S] [--dial-wait S]\n"
    "                   [--pulse] [--blind] [--header-font FAMILY[,SIZE]]\n"
    "                   [--cover-font FAMILY[,SIZE]] FILE.APF...\n\n"
    "Sends the files as one fax and prints the progress. The cover is an APF file\n"
    "or a text file; the header line may hold $D $T $I $P $N. The header line and\n"
    "a text cover are drawn in the built-in fax font unless a font is given for\n"
    "them (both then use Qt fonts; the other one is DejaVu Sans Mono 10).\n"
    "Exits 0 only when the fax went through.\n";

// Exits 0 only for a zero engine code with no transmit failure logged; option errors throw
// UsageError to main.
int runSend(const std::vector<std::string>& argv) {
  std::set<std::string> values = {"--number", "--class", "--bps", "--station-id", "--header", "--cover",
                                  "--dial-prefix", "--attempts", "--retry-wait", "--dial-wait",
                                  "--header-font", "--cover-font"};
  values.insert(kPortOptions.begin(), kPortOptions.end());
  Args args(argv, values, {"--ecm", "--pulse", "--blind"});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  const std::string number = args.value("--number", "");
  if (number.empty()) throw UsageError("send needs --number");
  // A cover alone is enough, and the file list may then stay empty.
  if (args.positionals().empty() && !args.value("--cover")) throw UsageError("send needs a fax file");
  // Qt fonts for the header line and a text cover, when either is given.
  const auto headerFontArg = args.value("--header-font"), coverFontArg = args.value("--cover-font");
  // Either font switches both the header line and a text cover to Qt fonts; a font not given stays
  // a default-constructed TEnhFont.
  const bool enhanced = headerFontArg || coverFontArg;
  const TEnhFont headerFont = headerFontArg ? enhFontFromArg(*headerFontArg, "--header-font") : TEnhFont();
  const TEnhFont coverFont = coverFontArg ? enhFontFromArg(*coverFontArg, "--cover-font") : TEnhFont();
  // A GUI application is requested only when Qt fonts will be drawn.
  ensureEventLoop(enhanced);
  auto port = portFromArgs(args);
  TQvxSendFax fax(port.get());
  fax.SetEnhTextEnabled(enhanced);
  fax.SetEnhHeaderFont(headerFont);
  fax.SetEnhFont(coverFont);
  fax.SetFaxClass(faxClassFromArgs(args, fcDetect));
  fax.SetDesiredBPS(args.integer("--bps", 9600, 2400, 14400));
  fax.SetDesiredECM(args.has("--ecm"));
  fax.SetStationID(args.value("--station-id", ""));
  fax.SetHeaderLine(args.value("--header", ""));
  // This is an empty string when no cover is given.
  fax.CoverFile = args.value("--cover", "");
  fax.SetDialPrefix(args.value("--dial-prefix", ""));
  fax.SetDialAttempts(args.integer("--attempts", 3, 0, 100));
  fax.SetDialRetryWait(args.integer("--retry-wait", 60, 0, 3600));
  fax.SetDialWait(args.integer("--dial-wait", 60, 1, 600));
  // Tone dialing is used unless --pulse is given.
  fax.SetToneDial(!args.has("--pulse"));
  fax.SetBlindDial(args.has("--blind"));
  fax.SetFaxFileExt("APF");
  // The positional arguments become the file list in command-line order.
  fax.FaxFileList = args.positionals();
  fax.PhoneNumber = number;
  printProgress(fax);
  int failed = 0;
  // Only failed transmissions are counted; a successful one prints the page total and line speed.
  fax.OnFaxLog = [&](TQvxCustomAbstractFax& cp, int code) {
    if (code == lfaxTransmitFail) ++failed;
    if (code == lfaxTransmitOk)
      std::cout << "Sent " << cp.PageTotal() << " page(s) at " << cp.LineSpeed() << " bps" << std::endl;
  };
  try {
    // A session that cannot start throws EFaxSessionError; its code is printed and the command
    // exits 1.
    fax.BeginSending();
  } catch (const EFaxSessionError& e) {
    std::cerr << "qvxfax send: " << e.what() << " (" << e.ErrorCode() << ")\n";
    return 1;
  }
  const int code = runUntilFinish(fax);
  std::cout << (code == 0 ? std::string("Fax sent") : "Fax failed: " + faxEngineErrorText(code)) << std::endl;
  // A logged transmit failure makes the exit 1 even when the engine code is 0.
  return code == 0 && failed == 0 ? 0 : 1;
}

const CommandRegistrar registrar({"send", "send APF fax files through a fax modem", kUsage, runSend});

}  // namespace
}  // namespace qvx::cli
