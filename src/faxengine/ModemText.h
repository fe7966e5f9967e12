#pragma once
// The texts of the modem dialogue: response tests and clean-up helpers, the
// pattern matcher used while collecting lines and frames, the default
// initialisation strings, and the Class 2/2.0 command table.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/FaxClass.h"

namespace qvx {

// Substring tests on a collected response.
inline bool hasText(std::string_view response, std::string_view text) {
  return response.find(text) != std::string_view::npos;
}
inline bool isOk(std::string_view r) { return hasText(r, "OK"); }
inline bool isConnect(std::string_view r) { return hasText(r, "CONNECT"); }
inline bool isNoCarrier(std::string_view r) { return hasText(r, "RRIER"); }
inline bool isError(std::string_view r) { return hasText(r, "ERROR"); }

// "+FDCS:1,3,0,2,0,0,0,0" gives "1,3,0,2,0,0,0,0": trim, keep 128 characters,
// drop everything up to the first ":" (or else the first "="), trim.
std::string stripResponse(std::string_view response);
// A Class 2 identifier report without its quotes and trailing punctuation.
std::string cleanIdentifier(std::string_view text);
// The number in a hang-up report ("+FHNG:50" gives 50); 0 without ":".
int hangupCode(std::string_view response);

// `ModemInit` as stored: upper-cased, with "AT" in front unless it has it.
std::string normalizeModemInit(std::string_view init);

// The default initialisation string for `DetectBusy` and `BlindDial`.
std::string defaultInitString(bool detectBusy, bool blindDial);

// Progress of matching a fixed pattern ("\r\n", DLE ETX) in a byte stream.
class PatternMatcher {
 public:
  explicit PatternMatcher(std::string_view pattern) : pattern_(pattern) {}
  // Feeds one byte; true when the pattern has just completed.
  bool feed(char c);
  void reset() { matched_ = 0; }
  size_t matched() const { return matched_; }

 private:
  std::string_view pattern_;
  size_t matched_ = 0;
};

// The Class 2 and Class 2.0 commands and reports.
struct Class2Commands {
  std::string selectClass;    // "AT+FCLASS=2" / "AT+FCLASS=2.0"
  std::string sessionParams;  // "AT+FDIS" / "AT+FIS"
  std::string localId;        // "AT+FLID" / "AT+FLI"
  std::string capabilities;   // "AT+FDCC" / "AT+FCC"
  std::string connectReport;  // "+FCON" / "+FCO"
  std::string remoteCaps;     // "+FDIS" / "+FIS"
  std::string sessionReport;  // "+FDCS" / "+FCS"
  std::string tsiReport;      // "+FTSI" / "+FTI"
  std::string csiReport;      // "+FCSI" / "+FCI"
  std::string pageStatus;     // "+FPTS" / "+FPS"
  std::string hangupPrefix;   // "FHNG" / "FHS"
  std::string model, manufacturer, revision;  // queries no state sends
};
Class2Commands BuildClass2Commands(TFaxClass faxClass);

}  // namespace qvx
