/*
 * Maps fax progress codes and engine error codes to display texts through two lookup tables that
 * are built once, on first use. A progress code without an entry gives an empty string. An error
 * code missing from its table is passed on to knownFaxErrorText, which covers file errors and the
 * fax image library's own codes.
 */
#include "faxengine/FaxCodes.h"

#include <map>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"

namespace qvx {

// The keys are the FaxProgress values. The function-local static map is initialised only once,
// even when several threads call in together.
std::string ProgressText(int code) {
  static const std::map<int, const char*> texts = {
      {1, "Initializing modem for fax processing"},
      {2, "Dialing"},
      {3, "Busy, waiting until redial..."},
      {4, "Sending page data"},
      {5, "Sending EOP"},
      {6, "Error sending page"},
      {7, "Page accepted by remote"},
      {8, "Connecting..."},
      {20, "Waiting for incoming call"},
      {21, "No connect on this call"},
      {22, "Answering incoming call"},
      {23, "Incoming call validated as fax"},
      {24, "Getting page data"},
      {25, "Getting end-of-page signal"},
      {26, "Getting end-of-document status"},
      {27, "Getting hangup command"},
      {28, "Got Class 2 FHNG code"},
      {40, "Getting connection params"},
      {41, "Got called-station ID"},
      {42, "User abort"},
      {43, "Finished"},
  };
  // find leaves the const table untouched. An unlisted code, such as 9 or 0 (fpNone), yields an
  // empty string.
  const auto it = texts.find(code);
  return it == texts.end() ? std::string() : std::string(it->second);
}

// Codes with a FaxError name use it. -5001 and -3006 stay literal because they belong to the
// serial layer.
std::string faxEngineErrorText(int code) {
  static const std::map<int, const char*> texts = {
      {-5001, "No more trigger slots"},
      {ecCancelRequested, "Cancel requested"},
      {ecTimeout, "Fatal time out"},
      {ecNoFilename, "No filename specified in protocol receive"},
      {ecFileRejected, "File was rejected"},
      {ecComPortNotAssigned, "ComPort component not assigned"},
      {ecInternalWindowClass, "Internal error creating window class"},
      {ecNotCompatibleWinsock, "Component not compatible with WinSock"},
      {-3006, "Output buffer too small for block"},
      {ecNotApfFile, "File is not an APF file"},
      {ecHeaderFontNotFound, "QVXFAX.FNT not found, or resource bad"},
      {ecHeaderFontTooLarge, "Font selected for enhanced text converter too large"},
      {ecFaxIncompatible, "Fax incompatible with remote fax"},
      {ecFaxBadModemResult, "Bad response from modem"},
      {ecFaxTrainError, "Modems failed to train"},
      {ecFaxInitError, "Error while initializing modem"},
      {ecFaxBusy, "Called fax number was busy"},
      {ecFaxVoiceCall, "Called fax number answered with voice"},
      {ecFaxDataCall, "Incoming data call"},
      {ecFaxNoDialTone, "No dial tone"},
      {ecFaxNoCarrier, "Failed to connect to remote fax"},
      {ecFaxSessionError, "Fax failed in mid-session"},
      {ecFaxPageError, "Fax failed at page end"},
      {ecFaxNoAnswer, "Remote fax did not answer"},
  };
  // A listed code returns here, and its text is never empty.
  const auto it = texts.find(code);
  if (it != texts.end()) return it->second;
  // File errors and the fax image library's own (a page too long, ...).
  return knownFaxErrorText(code);
}

}  // namespace qvx
