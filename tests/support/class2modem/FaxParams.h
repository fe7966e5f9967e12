#pragma once
// T.30 session parameters as Class 2 and Class 2.0 modems report and take
// them (the T.32 order VR, BR, WD, LN, DF, EC, BF, ST), and their coding in
// the DIS and DCS frames.
#include <cstdint>
#include <string>
#include <vector>

namespace qvx::test {

struct FaxParams {
  int vr = 1;  // vertical resolution: 0 standard (98 lpi), 1 fine (196 lpi)
  int br = 5;  // bit rate: 0 2400, 1 4800, 2 7200, 3 9600, 4 12000, 5 14400
  int wd = 0;  // page width: 0 1728, 1 2048, 2 2432 pixels
  int ln = 2;  // page length: 0 A4, 1 B4, 2 unlimited
  int df = 0;  // data format: 0 one-dimensional (MH)
  int ec = 0;  // error correction: 0 none
  int bf = 0;  // binary file transfer: 0 none
  int st = 0;  // scan time code 0..7
  bool operator==(const FaxParams&) const = default;
};

// "1,5,0,2,0,0,0,0"; Class 2.0 adds the JPEG field ",0".
std::string formatParams(const FaxParams& p, bool class20);
// Applies a comma-separated list in T.32 order; empty or missing fields keep
// their value. False (and p unchanged) when a value is out of range.
bool applyParams(const std::string& list, FaxParams& p);

int bitRate(int br);

// The T.31 modulation used at a rate: the training check uses the long
// training, the pages the short one (they differ for V.17 only).
struct Modulation {
  int br;
  const char* longCode;
  const char* shortCode;
};
const Modulation& modulationFor(int br);

// Frame codes as they cross the Class 1 interface; the lowest bit (X) is set
// in the frames of the station that placed the call and ignored on receipt.
namespace fcf {
constexpr std::uint8_t DIS = 0x80, CSI = 0x40, NSF = 0x20, DTC = 0x81;
constexpr std::uint8_t DCS = 0x82, TSI = 0x42, NSS = 0x22;
constexpr std::uint8_t CFR = 0x84, FTT = 0x44;
constexpr std::uint8_t MPS = 0x4E, EOM = 0x8E, EOP = 0x2E;
constexpr std::uint8_t MCF = 0x8C, RTN = 0x4C, RTP = 0xCC, PIN = 0x2C, PIP = 0xAC;
constexpr std::uint8_t DCN = 0xFA, CRP = 0x1A;
}  // namespace fcf

// Information fields of DIS (capabilities) and DCS (the session's choice).
std::vector<std::uint8_t> encodeDis(const FaxParams& caps);
std::vector<std::uint8_t> encodeDcs(const FaxParams& session);
FaxParams decodeDis(const std::vector<std::uint8_t>& fif);
FaxParams decodeDcs(const std::vector<std::uint8_t>& fif);
// What a sender uses: the values it wants within what the remote offers.
FaxParams negotiate(const FaxParams& wanted, const FaxParams& remote);

// Identifier fields (TSI, CSI): 20 characters, last character first.
std::vector<std::uint8_t> encodeIdent(const std::string& id);
std::string decodeIdent(const std::vector<std::uint8_t>& fif);

std::uint8_t reverseBits(std::uint8_t b);

}  // namespace qvx::test
