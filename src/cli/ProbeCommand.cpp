// qvxfax probe: does a modem answer, and which fax classes does it offer.
#include <iostream>

#include "cli/Command.h"
#include "cli/FaxCliSupport.h"

namespace qvx::cli {
namespace {

const char* kUsage =
    "usage: qvxfax probe --port N|--device DEV\n\n"
    "Asks the modem for its fax classes (AT+FCLASS=?). Exits 0 when it offers one.\n";

// Exits 1 both when the class query throws and when it returns no class, and 0 when the modem
// names any class.
int runProbe(const std::vector<std::string>& argv) {
  Args args(argv, kPortOptions, {});
  if (args.helpRequested()) {
    std::cout << kUsage;
    return 0;
  }
  ensureEventLoop();
  auto port = portFromArgs(args);
  TQvxSendFax fax(port.get());
  std::set<TFaxClass> classes;
  try {
    classes = fax.QueryFaxClasses();
  } catch (const std::exception& e) {
    std::cerr << "qvxfax probe: " << e.what() << "\n";
    return 1;
  }
  if (classes.empty()) {
    std::cout << "No fax modem answered on " << port->DeviceName() << std::endl;
    return 1;
  }
  std::cout << "Fax classes:";
  // Only these three classes are reported, always in the order 1, 2, 2.0; any other member of the
  // set prints nothing.
  if (classes.count(fcClass1)) std::cout << " 1";
  if (classes.count(fcClass2)) std::cout << " 2";
  if (classes.count(fcClass2_0)) std::cout << " 2.0";
  std::cout << std::endl;
  return 0;
}

const CommandRegistrar registrar({"probe", "ask a modem which fax classes it offers", kUsage, runProbe});

}  // namespace
}  // namespace qvx::cli
