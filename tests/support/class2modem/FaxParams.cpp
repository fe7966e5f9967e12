/*
 * Converts T.30 session parameters between the comma list of a Class 2 modem's parameter commands,
 * the three-octet DIS and DCS information fields, and 20-byte identifier fields. Parsed or decoded
 * values feed negotiate, whose result a sender encodes with encodeDcs. Each parameter is a small
 * code whose larger values mean more capability, which lets negotiate take plain minima.
 */
#include "class2modem/FaxParams.h"

#include <algorithm>
#include <sstream>

namespace qvx::test {

namespace {
// Scan time codes: minimum line time in ms at standard and at fine resolution.
constexpr int kScanMs[8][2] = {{0, 0}, {5, 5}, {10, 5}, {10, 10}, {20, 10}, {20, 20}, {40, 20}, {40, 40}};
// DIS bits 21-23 (octet 3, mask 0x70) for each scan time code.
constexpr std::uint8_t kDisScanBits[8] = {0x70, 0x10, 0x60, 0x20, 0x30, 0x00, 0x50, 0x40};

int scanCodeFromBits(std::uint8_t bits) {
  for (int code = 0; code < 8; ++code)
    if (kDisScanBits[code] == (bits & 0x70)) return code;
  return 5;
}

std::uint8_t dcsScanBits(int ms) {
  switch (ms) {
    case 0: return 0x70;
    case 5: return 0x10;
    case 10: return 0x20;
    case 40: return 0x40;
    default: return 0x00;  // 20 ms
  }
}

constexpr Modulation kModulations[6] = {
    {0, "24", "24"}, {1, "48", "48"}, {2, "72", "72"}, {3, "96", "96"}, {4, "121", "122"}, {5, "145", "146"}};

std::uint8_t at(const std::vector<std::uint8_t>& fif, size_t i) { return i < fif.size() ? fif[i] : 0; }
}  // namespace

std::string formatParams(const FaxParams& p, bool class20) {
  std::ostringstream s;
  s << p.vr << ',' << p.br << ',' << p.wd << ',' << p.ln << ',' << p.df << ',' << p.ec << ',' << p.bf << ','
    << p.st;
  if (class20) s << ",0";
  return s.str();
}

// Parses into a copy that is assigned to p only when every piece passed, so a failure leaves p
// untouched. Pieces, with spaces removed, fill the fields in order and empty ones keep their
// value, so "1,,2" sets vr to 1 and wd to 2.
bool applyParams(const std::string& list, FaxParams& p) {
  FaxParams out = p;
  int* fields[] = {&out.vr, &out.br, &out.wd, &out.ln, &out.df, &out.ec, &out.bf, &out.st};
  constexpr int kMax[] = {1, 5, 2, 2, 3, 2, 1, 7};
  size_t field = 0, pos = 0;
  while (pos <= list.size()) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    std::string value = list.substr(pos, comma - pos);
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    if (!value.empty()) {
      if (field >= 8) {
        // A ninth piece, the Class 2.0 JPEG field, must be 0, and any further non-empty piece
        // fails the whole list.
        if (field > 8 || value != "0") return false;  // JPEG: only none
      } else {
        // Values are read as hexadecimal, so "A" becomes 10 and then fails every limit in kMax.
        if (!std::all_of(value.begin(), value.end(), ::isxdigit)) return false;
        const int v = std::stoi(value, nullptr, 16);
        if (v < 0 || v > kMax[field]) return false;
        *fields[field] = v;
      }
    }
    ++field;
    pos = comma + 1;
  }
  p = out;
  return true;
}

// br 3 gives 2400 × 4 = 9600; codes outside 0..5 are clamped first.
int bitRate(int br) { return 2400 * (std::clamp(br, 0, 5) + 1); }

const Modulation& modulationFor(int br) { return kModulations[std::clamp(br, 0, 5)]; }

// Rate groups are coarse: br 4 and br 5 both set 0x2C, which decodeDis reads back as 5.
std::vector<std::uint8_t> encodeDis(const FaxParams& caps) {
  std::uint8_t o2 = 0x02;  // bit 10: can receive
  if (caps.br >= 4) o2 |= 0x2C;       // V.27ter, V.29, V.17
  else if (caps.br >= 2) o2 |= 0x0C;  // V.27ter, V.29
  else if (caps.br == 1) o2 |= 0x08;  // V.27ter
  if (caps.vr >= 1) o2 |= 0x40;
  std::uint8_t o3 = kDisScanBits[caps.st & 7];
  if (caps.wd == 1) o3 |= 0x01;
  if (caps.wd >= 2) o3 |= 0x02;
  if (caps.ln == 2) o3 |= 0x04;
  if (caps.ln == 1) o3 |= 0x08;
  return {0x00, o2, o3};
}

// DCS names one exact rate through kRateBits and codes the line time at the chosen resolution: st
// 2 with vr 1 is kScanMs[2][1] = 5 ms, bits 0x10.
std::vector<std::uint8_t> encodeDcs(const FaxParams& s) {
  static constexpr std::uint8_t kRateBits[6] = {0x00, 0x08, 0x0C, 0x04, 0x28, 0x20};
  std::uint8_t o2 = 0x02 | kRateBits[std::clamp(s.br, 0, 5)];
  if (s.vr >= 1) o2 |= 0x40;
  std::uint8_t o3 = dcsScanBits(kScanMs[s.st & 7][s.vr >= 1 ? 1 : 0]);
  if (s.wd == 1) o3 |= 0x01;
  if (s.wd >= 2) o3 |= 0x02;
  if (s.ln == 2) o3 |= 0x04;
  if (s.ln == 1) o3 |= 0x08;
  return {0x00, o2, o3};
}

FaxParams decodeDis(const std::vector<std::uint8_t>& fif) {
  FaxParams p;
  const std::uint8_t o2 = at(fif, 1), o3 = at(fif, 2);
  // V.29 alone or with V.27ter reads as 9600, so a DIS never decodes to br 2 or br 4.
  if ((o2 & 0x20) && (o2 & 0x0C) == 0x0C) p.br = 5;
  else if ((o2 & 0x0C) == 0x0C || (o2 & 0x0C) == 0x04) p.br = 3;
  else if ((o2 & 0x0C) == 0x08) p.br = 1;
  else p.br = 0;
  p.vr = (o2 & 0x40) ? 1 : 0;
  p.wd = (o3 & 0x02) ? 2 : (o3 & 0x01) ? 1 : 0;
  p.ln = (o3 & 0x04) ? 2 : (o3 & 0x08) ? 1 : 0;
  p.st = scanCodeFromBits(o3);
  return p;
}

FaxParams decodeDcs(const std::vector<std::uint8_t>& fif) {
  FaxParams p;
  const std::uint8_t o2 = at(fif, 1), o3 = at(fif, 2);
  switch (o2 & 0x3C) {
    case 0x00: p.br = 0; break;
    case 0x08: p.br = 1; break;
    case 0x0C: case 0x2C: p.br = 2; break;
    case 0x04: case 0x24: p.br = 3; break;
    case 0x28: p.br = 4; break;
    case 0x20: p.br = 5; break;
    default: p.br = 0; break;
  }
  p.vr = (o2 & 0x40) ? 1 : 0;
  p.wd = (o3 & 0x02) ? 2 : (o3 & 0x01) ? 1 : 0;
  p.ln = (o3 & 0x04) ? 2 : (o3 & 0x08) ? 1 : 0;
  p.st = scanCodeFromBits(o3);
  return p;
}

// Wanted br 5 against remote br 3 gives 9600, whatever else is asked; DF, EC and BF are forced
// off.
FaxParams negotiate(const FaxParams& wanted, const FaxParams& remote) {
  FaxParams s = wanted;
  s.vr = std::min(wanted.vr, remote.vr);
  s.br = std::min(wanted.br, remote.br);
  s.wd = std::min(wanted.wd, remote.wd);
  s.ln = std::min(wanted.ln, remote.ln);
  s.df = 0;
  s.ec = 0;
  s.bf = 0;
  s.st = remote.st;  // the receiver's minimum line time rules
  return s;
}

std::vector<std::uint8_t> encodeIdent(const std::string& id) {
  // Right-justified, sent from the last character to the first: the blanks
  // go out last, as fax machines send them.
  std::string field = id.substr(0, 20);
  // "ABC" becomes 17 blanks then "ABC" and is sent as "CBA" and 17 blanks; decodeIdent reverses it
  // back without trimming the blanks.
  field.insert(0, 20 - field.size(), ' ');
  return std::vector<std::uint8_t>(field.rbegin(), field.rend());
}

std::string decodeIdent(const std::vector<std::uint8_t>& fif) {
  std::string id;
  for (size_t i = std::min<size_t>(fif.size(), 20); i > 0; --i) id.push_back(char(fif[i - 1]));
  return id;
}

// Swaps nibbles, then bit pairs, then neighbouring bits: 0x0D becomes 0xB0.
std::uint8_t reverseBits(std::uint8_t b) {
  b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace qvx::test
