#pragma once
// The small modem helpers every modem-using window shares. They talk to the
// port through two operations only, put a string and wait for a string with
// a time-out in 55 ms ticks, compare answers without regard to letter case,
// and never raise: any exception counts as no answer.
#include <exception>
#include <string>

#include "serial/ComPort.h"

namespace qvx {

// Opens the port (its number already set). On failure `message` holds the
// text for the user: the port-in-use text for -2005 and -2008, "Unable to
// open the specified communications port ( Com6 )" for -2001, that line plus
// the serial layer's text for other codes, and for any other exception the
// same with the exception's message.
bool OpenPort(TQvxComPort& port, std::string& message);

// The message OpenPort gives for a failure of opening port `portNumber`.
std::string OpenPortMessage(int portNumber, const std::exception_ptr& failure);

// Waits 12 ticks (processing pending application events), sends "AT" and
// waits 36 ticks for "OK"; without one, tries the Resetting String setting
// the same way when it is not blank.
bool CheckModem(TQvxComPort& port);

// Sends the command (with "AT" put in front, in the caller's string itself,
// when it has no "AT" anywhere) and waits 36 ticks for "OK".
bool SendModemCommand(TQvxComPort& port, std::string& command);

// Sends "AT&F" and waits 36 ticks for "OK".
bool ResetModemToFactorySettings(TQvxComPort& port);

// Waits the given 55 ms ticks while letting pending application events run.
void WaitTicksProcessingEvents(int ticks);

}  // namespace qvx
