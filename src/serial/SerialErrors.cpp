/*
 * Turns serial-layer error codes into texts and exceptions. serialErrorText maps each code to its
 * fixed message; withDetail adds a generic fallback for codes without text and appends an optional
 * detail in parentheses, which is how ESerialError builds its message while keeping the numeric
 * code. throwOpenFailure sorts an errno from opening a device into either an ESerialError with a
 * table code or an ESerialSystemError carrying the errno and an explanatory message.
 */
#include "serial/SerialErrors.h"

#include <cerrno>
#include <cstring>

namespace qvx {

std::string serialErrorText(int code) {
  switch (code) {
    case ecBadId: return "ie_BadId - Specified comport doesn't exist";
    case ecBaudRate: return "ie_Baudrate - unsupported baud rate";
    case ecByteSize: return "ie_Bytesize - invalid byte size";
    case ecDefault: return "ie_Default - error in default parameters";
    case ecHardware: return "ie_Hardware - Specified comport in use";
    case ecMemory: return "ie_Memory - unable to allocate queues";
    case ecNotOpen: return "ie_NOpen - device not open";
    case ecAlreadyOpen: return "ie_Open - device already open";
    case ecNoMoreHandles: return "No more handles, can't open port";
    case ecNoTimers: return "No timers available";
    case ecNoPortSelected: return "The ComNumber property of the TQvxComPort has not been set";
    case ecNotOpenedByTapi: return "Comport was not opened by Tapi";
    case ecBufferIsEmpty: return "Buffer is empty";
    case ecOutputBufferTooSmall: return "Output buffer too small for block";
    case ecNoMoreTriggers: return "No more trigger slots";
    case ecBadTriggerHandle: return "Bad trigger handle";
    // This code's text comes from the shared I/O error table instead of this one.
    case ecBadArgument: return ioErrorText(code);
    default: return {};
  }
}

namespace {
std::string withDetail(int code, const std::string& detail) {
  std::string text = serialErrorText(code);
  // An unknown code still gets a message, such as "Serial error -1234".
  if (text.empty()) text = "Serial error " + std::to_string(code);
  // For example ecHardware with a lock file path gives "ie_Hardware - Specified comport in use
  // (<path>)".
  return detail.empty() ? text : text + " (" + detail + ")";
}
}  // namespace

ESerialError::ESerialError(int code, const std::string& detail)
    : std::runtime_error(withDetail(code, detail)), code_(code) {}

void throwOpenFailure(int err, const std::string& device) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ENOTTY:
    case ENOTDIR:
      throw ESerialError(ecBadId, device);
    case EBUSY:
    // EWOULDBLOCK, like EBUSY, is reported as the port being in use.
    case EWOULDBLOCK:
      throw ESerialError(ecHardware, device);
    case ENOMEM:
      throw ESerialError(ecMemory, device);
    case EMFILE:
    case ENFILE:
      throw ESerialError(ecNoMoreHandles, device);
    case EACCES:
    case EPERM:
      throw ESerialSystemError(err, "Permission denied for " + device +
                                        ": the user must be a member of the dialout group "
                                        "(sudo usermod -aG dialout $USER, then log in again)");
    default:
      throw ESerialSystemError(err, device + ": " + std::strerror(err));
  }
}

}  // namespace qvx
