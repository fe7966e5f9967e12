#pragma once
// Class 1 HDLC control frames as they pass the modem interface: building the
// frames the engine sends ("AT+FTH=3") and taking apart the frames the modem
// delivers ("AT+FRH=3"), and the 20-byte identifier fields of TSI and CSI.
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// Frame control fields with the T.30 "X" bit clear; a calling sender sets
// that bit (kXBit) in what it sends, received codes are compared without it.
enum T30Fcf : std::uint8_t {
  fcfDIS = 0x80,
  fcfCSI = 0x40,
  fcfTSI = 0x42,
  fcfDCS = 0x82,
  fcfCFR = 0x84,
  fcfFTT = 0x44,
  fcfRTN = 0x4C,
  fcfRTP = 0xCC,
  fcfMCF = 0x8C,
  fcfMPS = 0x4E,
  fcfEOM = 0x8E,
  fcfEOP = 0x2E,
  fcfDCN = 0xFA,
};
constexpr std::uint8_t kXBit = 0x01;
constexpr std::uint8_t kDLE = 0x10;
constexpr std::uint8_t kETX = 0x03;

// 0xFF, 0x13 (final) or 0x03, the code, the information field, DLE ETX.
// Information bytes equal to DLE are not doubled.
std::string buildFrame(std::uint8_t fcf, bool final, std::string_view fif = {});

// The 20-byte identifier field: blanks for the missing length, then the
// identifier's characters from the last to the first (at most 20 of them).
std::string identifierField(std::string_view id);
// The identifier in a received field: its first 20 bytes from the last to
// the first, blanks kept.
std::string identifierFromField(std::string_view fif);

struct ReceivedFrame {
  bool valid = false;        // an address byte and a control field were found
  bool final = false;        // control byte has the final bit (0x10)
  std::uint8_t fcf = 0;      // frame code as received
  std::string fif;           // the bytes after the code (may end in the FCS)
  std::uint8_t code() const { return std::uint8_t(fcf & ~kXBit); }
};

// Takes apart a collected frame: skips bytes before the 0xFF address, drops
// the closing DLE ETX and undoes DLE doubling.
ReceivedFrame splitFrame(std::string_view collected);

}  // namespace qvx
