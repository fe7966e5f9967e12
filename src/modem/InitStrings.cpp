/*
 * Holds the table of six modem kinds and works on init strings with it: reads the S7 value back
 * out of a string, decides from it whether the hang-up box starts ticked, guesses which kind a
 * string belongs to by its marker, and builds a new string for a chosen kind. PreselectModemKind
 * and BuildInitString both use kind numbers as indexes into ModemKinds, so a kind is always 0..5.
 */
#include "modem/InitStrings.h"

#include <cctype>

namespace qvx {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const std::array<TModemKind, 6>& ModemKinds() {
  static const std::array<TModemKind, 6> kinds = {{
      {"Hayes Compatible modem   or   UNKNOWN", "AT&F&C1&D2&K3", "", nullptr},
      {"US Robotics/3COM Modem   or   WinModem", "AT&H3&I2&R2", "", "&R2"},
      {"US Robotics/3COM Sportster 28.8 or Early 33.6 model", "AT&H3&I2&R2", "S36=0", "S36=0"},
      {"US Robotics/3COM Late Model Sportster 33.6 model", "AT&H3&I2&R2", "S36=8", "S36=8"},
      {"US Robotics/3COM Sportster X2 modem", "AT&H3&I2&R2", "S36=8S33=34", "S33=34"},
      {"Cirrus Logic or AT&&T modem or Motorola SM56", "AT&F&C1&D2\\Q3", "", "\\Q3"},
  }};
  return kinds;
}

std::optional<int> S7Register(const std::string& initString) {
  const std::string s = upper(initString);
  const std::size_t at = s.find("S7=");
  if (at == std::string::npos) return std::nullopt;
  // Takes "S7=" plus at most three more characters, so a longer number is cut. For example,
  // "at&fs7=90m1" upper-cases to "AT&FS7=90M1", giving "S7=90M", and the trailing M is dropped to
  // leave "S7=90".
  std::string part = s.substr(at, 6);
  while (!part.empty() && !std::isdigit(static_cast<unsigned char>(part.back()))) part.pop_back();
  // Fewer than four characters means nothing is left after "S7=", as in "S7=" at the very end of
  // the string.
  if (part.size() < 4) return std::nullopt;
  int value = 0;
  for (std::size_t i = 3; i < part.size(); ++i) {
    // A non-digit that is not trailing ends the read with no value; for example, "S7=6X5" gives
    // nullopt.
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return std::nullopt;
    value = value * 10 + (part[i] - '0');
  }
  return value;
}

bool HangsUpEarly(const std::string& initString) {
  // "&H3" is matched in the caller's letter case, unlike S7Register, which upper-cases first. A
  // string built with "S7=90" for a "&H3" kind reads 90 > 90, which is false, so the box starts
  // unticked; "S7=120" reads as ticked for every kind.
  const int threshold = initString.find("&H3") != std::string::npos ? 90 : 65;
  const std::optional<int> s7 = S7Register(initString);
  return s7 && *s7 > threshold;
}

int PreselectModemKind(const std::string& initString) {
  const std::string s = upper(initString);
  // Checked in this order: "S36=8" is part of the X2 string as well.
  for (int kind : {2, 4, 3, 5, 1})
    if (s.find(ModemKinds()[kind].marker) != std::string::npos) return kind;
  return 0;
}

std::string BuildInitString(int kind, bool withHangUpBox, bool hangsUpEarly) {
  // at() throws std::out_of_range for a kind outside 0..5.
  const TModemKind& k = ModemKinds().at(static_cast<std::size_t>(kind));
  std::string s7 = "S7=65";
  // Without the box, the S7 part is always "S7=65". For example, kind 3 with the box but not
  // ticked gives "AT&H3&I2&R2" + "S7=90" + "S36=8".
  if (withHangUpBox) {
    if (hangsUpEarly) s7 = "S7=120";
    else if (kind != 0) s7 = "S7=90";
  }
  return std::string(k.base) + s7 + k.extra;
}

}  // namespace qvx
