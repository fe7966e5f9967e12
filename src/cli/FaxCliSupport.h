#pragma once
// What qvxfax's fax commands (send, receive, probe) share: choosing the
// port, the Qt event loop the components report through, progress lines.
#include <memory>
#include <string>

#include "cli/Args.h"
#include "common/FaxClass.h"
#include "faxengine/FaxComponents.h"
#include "serial/ComPort.h"

namespace qvx::cli {

// The options every fax command takes.
inline const std::set<std::string> kPortOptions = {"--port", "--device"};

// The serial port chosen by --port N (the settings' [Ports] mapping or
// /dev/ttyS(N-1)) or --device DEV. Raises UsageError when neither is given.
std::unique_ptr<TQvxComPort> portFromArgs(const Args& args);
// --class detect|1|2|2.0
TFaxClass faxClassFromArgs(const Args& args, TFaxClass def);
// Prints progress lines (the progress texts) and errors of a component.
void printProgress(TQvxCustomAbstractFax& fax);
// Runs the event loop until the component reports its finish; its code.
int runUntilFinish(TQvxCustomAbstractFax& fax);
// A QCoreApplication for the components' events (made once); with `gui` an
// offscreen QGuiApplication, which drawing with Qt fonts needs.
void ensureEventLoop(bool gui = false);
// A Qt font given as FAMILY[,SIZE] (points, 4 to 72; 10 when left out).
TEnhFont enhFontFromArg(const std::string& value, const std::string& option);

}  // namespace qvx::cli
