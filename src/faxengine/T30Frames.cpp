/*
 * Builds and parses Class 1 HDLC control frames and the reversed 20-byte identifier fields of TSI
 * and CSI. buildFrame sends information bytes as given; splitFrame undoes DLE doubling in what it
 * receives.
 */
#include "faxengine/T30Frames.h"

#include <algorithm>

namespace qvx {

std::string buildFrame(std::uint8_t fcf, bool final, std::string_view fif) {
  std::string frame;
  frame.reserve(fif.size() + 5);
  frame += char(0xFF);
  frame += char(final ? 0x13 : 0x03);
  frame += char(fcf);
  frame += fif;
  frame += char(kDLE);
  frame += char(kETX);
  return frame;
}

std::string identifierField(std::string_view id) {
  if (id.size() > 20) id = id.substr(0, 20);
  // Blanks come first and the identifier follows reversed, so "AB" gives 18 spaces, then "BA".
  std::string field(20 - id.size(), ' ');
  field.append(id.rbegin(), id.rend());
  return field;
}

std::string identifierFromField(std::string_view fif) {
  std::string_view bytes = fif.substr(0, std::min<size_t>(20, fif.size()));
  // The reversal moves leading blanks to the end, so the field made from "AB" reads back as "AB"
  // plus 18 spaces.
  return std::string(bytes.rbegin(), bytes.rend());
}

ReceivedFrame splitFrame(std::string_view collected) {
  ReceivedFrame frame;
  const size_t start = collected.find(char(0xFF));
  if (start == std::string_view::npos) return frame;
  std::string_view rest = collected.substr(start);
  // The trailing DLE ETX is dropped only when both bytes are there; a frame without them is still
  // parsed.
  if (rest.size() >= 2 && std::uint8_t(rest[rest.size() - 2]) == kDLE && std::uint8_t(rest.back()) == kETX)
    rest.remove_suffix(2);
  // Address, control and code need 3 bytes; anything shorter leaves valid false.
  if (rest.size() < 3) return frame;
  frame.valid = true;
  frame.final = (std::uint8_t(rest[1]) & 0x10) == 0x10;
  frame.fcf = std::uint8_t(rest[2]);
  for (size_t i = 3; i < rest.size(); ++i) {
    frame.fif += rest[i];
    // A doubled DLE adds one DLE to fif and skips its partner.
    if (std::uint8_t(rest[i]) == kDLE && i + 1 < rest.size() && std::uint8_t(rest[i + 1]) == kDLE) ++i;
  }
  return frame;
}

}  // namespace qvx
