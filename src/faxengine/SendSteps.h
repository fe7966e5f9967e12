#pragma once
// What the sending machine's states share, whatever the fax class: the
// machine's own reports and aborts, the dial results, busy handling, the end
// of page data and of a fax. The Class 1 states live in SendMachine.cpp, the
// Class 2 and 2.0 states in SendClass2.cpp.
#include <string>
#include <string_view>

#include "faxengine/EngineCore.h"
#include "faxengine/FaxMachines.h"
#include "faxengine/HandlerFrame.h"

namespace qvx {
class TQvxDispatcher;
}

namespace qvx::sending {

inline constexpr std::string_view kDataEnd{"\x10\x03", 2};  // DLE ETX

TQvxDispatcher& port(TFaxSession& s);
// The modem line the state is looking at.
inline const std::string& line(const TFaxSession& s) { return s.modem.response; }
// Further pages follow the one just sent (the cover, or a page below the total).
bool morePages(const TFaxSession& s);
// The page about to be sent has another resolution than the one before it.
bool resolutionChanged(const TFaxSession& s);

// Sets the error (reported to the component) and goes to tfAbort.
void abortWith(TFaxSession& s, int code);
// A line the state does not expect: the reply timer starts again.
void ignoreLine(TFaxSession& s, const FaxEvent& e);
// Reads and drops every received byte.
void readAndIgnore(TFaxSession& s);

// The dial results every connect state reacts to (busy, no answer, voice,
// no dial tone); true when the line was one of them.
bool dialResult(TFaxSession& s);

// The last data of a cover or page is queued: Class 1 ends the data stream
// at once; every class then waits for the output buffer to drain.
void endPageData(TFaxSession& s);

// The fax went out: files closed, logged, on to the next fax.
void closeFax(TFaxSession& s);

// The Class 2 and Class 2.0 states (SendClass2.cpp).
void runClass2SendState(TFaxSession& s, const FaxEvent& e);
// All page data has left the port: puts the class's end-of-page sequence.
void endClass2Page(TFaxSession& s);

}  // namespace qvx::sending
