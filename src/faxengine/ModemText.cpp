/*
 * Text helpers for the modem dialogue. They trim and strip responses, clean identifiers, read
 * hang-up codes, build the stored and default initialisation strings, track a fixed byte pattern
 * across reads, and choose the Class 2 or Class 2.0 command texts.
 */
#include "faxengine/ModemText.h"

#include <cctype>

namespace qvx {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(std::uint8_t(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(std::uint8_t(s.back()))) s.remove_suffix(1);
  return s;
}
}  // namespace

std::string stripResponse(std::string_view response) {
  std::string_view s = trim(response);
  // Only the first 128 characters are searched for the ":" or "=".
  if (s.size() > 128) s = s.substr(0, 128);
  size_t cut = s.find(':');
  if (cut == std::string_view::npos) cut = s.find('=');
  if (cut != std::string_view::npos) s.remove_prefix(cut + 1);
  return std::string(trim(s));
}

std::string cleanIdentifier(std::string_view text) {
  std::string s(trim(text));
  // A leading quote becomes a blank so that the final trim removes it.
  if (!s.empty() && s.front() == '"') s.front() = ' ';
  while (!s.empty() && !std::isalnum(std::uint8_t(s.back()))) s.pop_back();
  return std::string(trim(s));
}

int hangupCode(std::string_view response) {
  const size_t colon = response.find(':');
  if (colon == std::string_view::npos) return 0;
  // At most three characters after the colon are read: "+FHNG: 50" trims to "50", and "+FHNG:1234"
  // gives 123.
  const std::string_view digits = trim(response.substr(colon + 1, 3));
  int value = 0;
  for (char c : digits) {
    if (!std::isdigit(std::uint8_t(c))) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string normalizeModemInit(std::string_view init) {
  std::string s(init);
  for (char& c : s) c = char(std::toupper(std::uint8_t(c)));
  // A prefix test: "at&f" becomes "AT&F" unchanged, while "&F" becomes "AT&F". An empty string
  // stays empty.
  if (!s.empty() && s.rfind("AT", 0) != 0) s.insert(0, "AT");
  return s;
}

std::string defaultInitString(bool detectBusy, bool blindDial) {
  // The X digit comes from the two flags: busy detection without blind dialling gives X4, and
  // neither flag gives X2.
  const char x = detectBusy ? (blindDial ? '3' : '4') : (blindDial ? '1' : '2');
  return std::string("ATE0Q0V1X") + x + "S0=0S2=43";
}

bool PatternMatcher::feed(char c) {
  if (c == pattern_[matched_]) {
    if (++matched_ == pattern_.size()) {
      matched_ = 0;
      return true;
    }
    return false;
  }
  // After a mismatch, a byte that equals the pattern's first character starts a new match of
  // length 1.
  matched_ = c == pattern_[0] ? 1 : 0;
  if (matched_ == pattern_.size()) {
    matched_ = 0;
    return true;
  }
  return false;
}

Class2Commands BuildClass2Commands(TFaxClass faxClass) {
  if (faxClass == fcClass2_0)
    return {"AT+FCLASS=2.0", "AT+FIS", "AT+FLI", "AT+FCC", "+FCO", "+FIS", "+FCS", "+FTI", "+FCI", "+FPS",
            "FHS", "AT+FMM?", "AT+FMI?", "AT+FMR?"};
  return {"AT+FCLASS=2", "AT+FDIS", "AT+FLID", "AT+FDCC", "+FCON", "+FDIS", "+FDCS", "+FTSI", "+FCSI",
          "+FPTS", "FHNG", "AT+FMDL?", "AT+FMFR?", "AT+FREV?"};
}

}  // namespace qvx
