#pragma once
// The init string helper's rules: six kinds of modem with the string each
// needs, the S7 (wait for carrier) register, which kind an existing string
// names, and the string built for a choice.
#include <array>
#include <optional>
#include <string>

namespace qvx {

struct TModemKind {
  const char* itemText;  // as the radio item shows it ("&&" shows one "&")
  const char* base;      // the string before the S7 part
  const char* extra;     // after the S7 part
  const char* marker;    // found in an existing string (upper-cased) by this; null for the default
};

// Index 0 "Hayes Compatible modem   or   UNKNOWN" ... 5 "Cirrus Logic or AT&&T modem or Motorola SM56".
const std::array<TModemKind, 6>& ModemKinds();

// The S7 register of an init string: at most 6 characters from "S7=" in the
// upper-cased string, trailing non-digits dropped, read from the fourth
// character on. nullopt when there is no "S7=" or no number after it.
std::optional<int> S7Register(const std::string& initString);

// Whether the hang-up box starts ticked: S7 above 90 when the string holds
// "&H3" (exact case), else above 65.
bool HangsUpEarly(const std::string& initString);

// The kind an existing string names, checked in this order: "S36=0" 2,
// "S33=34" 4, "S36=8" 3, "\Q3" 5, "&R2" 1, else 0.
int PreselectModemKind(const std::string& initString);

// The string for a kind: base + S7 part + extra. The S7 part is "S7=65";
// with the hang-up box (sending) "S7=120" when it is ticked, else "S7=90"
// for any kind but 0.
std::string BuildInitString(int kind, bool withHangUpBox, bool hangsUpEarly);

}  // namespace qvx
