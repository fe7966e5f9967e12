#pragma once
// What the receiving machine's states share, whatever the fax class: the
// machine's own aborts, status reporting around a call, asking the component
// to accept a fax, starting a page, and the end of a call. The Class 1 states
// live in ReceiveMachine.cpp, the Class 2 and 2.0 states in ReceiveClass2.cpp.
#include <string>

#include "faxengine/EngineCore.h"
#include "faxengine/FaxMachines.h"
#include "faxengine/HandlerFrame.h"

namespace qvx {
class TQvxDispatcher;
}

namespace qvx::receiving {

TQvxDispatcher& port(TFaxSession& s);
// The modem line the state is looking at.
inline const std::string& line(const TFaxSession& s) { return s.modem.response; }

// Sets the error (reported to the component) and goes to rfAbort.
void abortWith(TFaxSession& s, int code);
// A line the state does not expect: the reply timer starts again.
void ignoreLine(TFaxSession& s, const FaxEvent& e);

// Status reporting for a call: the first report once, the last one when the
// call ends (unless reports run constantly, or on a cancel).
void startStatus(TFaxSession& s);
void endStatus(TFaxSession& s, bool cancel);

// Asks the component whether to take the fax; creates its file when a new
// document is due. Refused or failed: the call is aborted.
void askAccept(TFaxSession& s);
// rfStartPage: a page header in the current file, or in a new one.
void startPage(TFaxSession& s);
// The last page is in: the file is closed and logged as received.
void closeReceivedFax(TFaxSession& s);
// rfComplete and rfAbort.
void complete(TFaxSession& s, bool cancel);
void abortCall(TFaxSession& s, bool cancel);

// The Class 2 and Class 2.0 states (ReceiveClass2.cpp).
void runClass2ReceiveState(TFaxSession& s, const FaxEvent& e);

}  // namespace qvx::receiving
