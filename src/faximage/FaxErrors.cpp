/*
 * Maps fax error codes to message texts, hands other codes to ioErrorText, and throws the
 * exception class that belongs to a negative code.
 */
#include "faximage/FaxErrors.h"

#include "common/ErrorTexts.h"
#include "faximage/ApfFormat.h"

namespace qvx {

std::string knownFaxErrorText(int code) {
  switch (code) {
    case ecGotQuitMsg: return "Got quit message";
    case ecFaxBadFormat: return "File is not an APF file";
    case ecBadGraphicsFormat: return "Unsupported graphics file format";
    case ecConvertAbort: return "User aborted fax conversion";
    case ecCantMakeBitmap: return "CreateBitmapIndirect API failure";
    case ecFontFileNotFound: return "QVXFAX.FNT not found, or resource bad";
    case ecBmpTooBig: return "BMP size exceeds Windows' maxheight of 32767";
    case ecEnhFontTooBig: return "Font selected for enhanced text converter too large";
    case ecSameFile: return "Input and output are the same file";
    case ecTooManyPages: return "Too many pages for one fax file (at most " + std::to_string(kApfMaxPages) + ")";
    case ecPageTooLong:
      // The limits in the text come from the APF constants, so the message follows them.
      return "Page too long for a fax (at most " + std::to_string(kMaxPageLinesFine) + " lines at fine resolution, " +
             std::to_string(maxPageLines(0)) + " at standard)";
    default: break;
  }
  return ioErrorText(code);
}

std::string faxErrorText(int code) {
  const std::string text = knownFaxErrorText(code);
  // An empty text, from a code neither table knows, becomes "Error " followed by the code.
  return text.empty() ? "Error " + std::to_string(code) : text;
}

void raiseFaxError(int code) {
  // Zero and positive values raise nothing.
  if (code >= 0) return;
  const std::string text = faxErrorText(code);
  switch (code) {
    case ecFaxBadFormat: throw EFaxBadFormat(code, text);
    case ecBadGraphicsFormat: throw EBadGraphicsFormat(code, text);
    case ecConvertAbort: throw EConvertAbort(code, text);
    case ecCantMakeBitmap: throw ECantMakeBitmap(code, text);
    case ecBadArgument: throw EBadArgument(code, text);
    case ecGotQuitMsg: throw EGotQuitMsg(code, text);
    case ecInsufficientMemory: throw EOutOfMemory(code, text);
    default: break;
  }
  // Codes without their own class: -2 to -162 raise EInOutError, and any other, such as -8082,
  // raises the base EQvxException, each with the faxErrorText text.
  if (code <= -2 && code >= -162) throw EInOutError(code, text);
  throw EQvxException(code, text);
}

}  // namespace qvx
