#pragma once
// Error codes of the serial layer, their texts and the exceptions that carry
// them. Operations on an open port return 0 or one of these negative codes;
// opening a port raises ESerialError (a code of the table) or
// ESerialSystemError (an operating-system failure the table has no code for).
#include <stdexcept>
#include <string>

#include "common/ErrorTexts.h"

namespace qvx {

enum TSerialError : int {
  ecBadId = -2001,            // no such port
  ecBaudRate = -2002,         // unsupported baud rate
  ecByteSize = -2003,         // invalid data bits
  ecDefault = -2004,          // invalid parity or stop bits
  ecHardware = -2005,         // port in use by another program
  ecMemory = -2006,           // buffers could not be allocated
  ecNotOpen = -2007,          // the port is not open
  ecAlreadyOpen = -2008,      // the port is already open in this process
  ecNoMoreHandles = -2009,    // no dispatcher handle left
  ecNoTimers = -2010,         // the dispatcher thread could not be started
  ecNoPortSelected = -2011,   // ComNumber not set
  ecNotOpenedByTapi = -2012,  // kept for the table; never raised here
  ecBufferIsEmpty = -3003,    // a get from an empty input buffer
  ecOutputBufferTooSmall = -3006,  // a put that does not fit in the free space
  ecNoMoreTriggers = -5001,   // the trigger table is full
  ecBadTriggerHandle = -5002, // no trigger with that handle (or of that kind)
};

// The text of a serial-layer code (-2001 gives "ie_BadId - Specified comport
// doesn't exist"), or "" for a code the layer has no text for.
std::string serialErrorText(int code);

// A serial-layer failure with one of the codes above.
class ESerialError : public std::runtime_error {
 public:
  explicit ESerialError(int code, const std::string& detail = {});
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// An operating-system failure while opening a port that has no code of its
// own (permission denied, I/O error ...); the message says what to do.
class ESerialSystemError : public std::runtime_error {
 public:
  ESerialSystemError(int err, const std::string& message) : std::runtime_error(message), errno_(err) {}
  int Errno() const { return errno_; }

 private:
  int errno_;
};

// What opening `device` with the errno value `err` raises: ENOENT, ENODEV,
// ENXIO, EIO and ENOTTY give ecBadId; EBUSY ecHardware; ENOMEM ecMemory;
// EMFILE and ENFILE ecNoMoreHandles; EACCES and EPERM an ESerialSystemError
// whose message names the dialout group; anything else an
// ESerialSystemError with the system's text.
[[noreturn]] void throwOpenFailure(int err, const std::string& device);

}  // namespace qvx
