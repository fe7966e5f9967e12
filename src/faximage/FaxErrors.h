#pragma once
// Error codes of the fax image operations, their texts and the exceptions the
// components raise for them. Operations return 0 or a negative code; the I/O
// codes (-2 ... -162) come from common/ErrorTexts.h.
#include <stdexcept>
#include <string>

#include "common/ErrorTexts.h"

namespace qvx {

enum FaxImageError : int {
  ecGotQuitMsg = -1003,
  ecFaxBadFormat = -8001,
  ecBadGraphicsFormat = -8002,
  ecConvertAbort = -8003,
  ecCantMakeBitmap = -8005,
  ecFontFileNotFound = -8052,
  ecBmpTooBig = -8054,
  ecEnhFontTooBig = -8055,
  ecSameFile = -8080,
  ecTooManyPages = -8081,
  ecPageTooLong = -8082,
};

// The system's own words for the failure behind an I/O code that a file
// operation of this thread just returned (for example "No space left on
// device" behind -101 "Disk write error"); empty when unknown.
std::string systemReason(int code);

// The message of any code the fax image operations return (I/O codes
// included); "Error n" for a code no table knows, or "" from the second.
std::string faxErrorText(int code);
std::string knownFaxErrorText(int code);

// Base of the component exceptions; carries the code it was raised for.
class EQvxException : public std::runtime_error {
 public:
  EQvxException(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int errorCode() const { return code_; }

 private:
  int code_;
};

#define QVX_FAX_EXCEPTION(Name)                                                        \
  class Name : public EQvxException {                                                  \
   public:                                                                             \
    Name(int code, const std::string& message) : EQvxException(code, message) {}       \
  };

QVX_FAX_EXCEPTION(EFaxBadFormat)       // -8001
QVX_FAX_EXCEPTION(EBadGraphicsFormat)  // -8002
QVX_FAX_EXCEPTION(EConvertAbort)       // -8003
QVX_FAX_EXCEPTION(ECantMakeBitmap)     // -8005
QVX_FAX_EXCEPTION(EBadArgument)        // -1002
QVX_FAX_EXCEPTION(EGotQuitMsg)         // -1003
QVX_FAX_EXCEPTION(EInOutError)         // file errors (-2 ... -162)
QVX_FAX_EXCEPTION(EOutOfMemory)        // -8
#undef QVX_FAX_EXCEPTION

// Throws the exception that belongs to a negative code; does nothing for 0
// or a positive value.
void raiseFaxError(int code);

}  // namespace qvx
