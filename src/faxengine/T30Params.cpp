/*
 * Holds the T.30 parameter rules: speed tables indexed 1..6, parsing of the modem's speed query,
 * choosing a modulation index allowed on both sides and falling back from it, building DIS and DCS
 * fields and decoding received ones, and reading Class 2 parameter reports. decodeDIS, decodeDCS,
 * fallBack and readClass2Params each end by recomputing minLineBytes from the values they set.
 * TrainingCheck is separate state that judges a received training sequence one byte at a time.
 */
#include "faxengine/T30Params.h"

#include <algorithm>

namespace qvx {

namespace {
// Entry 0 of each table is unused, so the valid indexes are 1..6.
constexpr int kRates[7] = {0, 2400, 4800, 7200, 9600, 12000, 14400};
constexpr std::string_view kLong[7] = {"", "24", "48", "72", "96", "121", "145"};
constexpr std::string_view kShort[7] = {"", "24", "48", "72", "96", "122", "146"};
// Scan line milliseconds by scan time code, one table per resolution. Code 2, for example, gives
// 10 ms at standard and 5 ms at fine.
constexpr int kScanStandard[8] = {0, 5, 10, 10, 20, 20, 40, 40};
constexpr int kScanFine[8] = {0, 5, 5, 10, 10, 20, 20, 40};
// Scan time code from the scan time bits (octet 3 and 0x70) of a DIS or DCS.
constexpr int kScanCodeFromBits[8] = {5, 1, 3, 4, 7, 6, 2, 0};

bool validIndex(int index) { return index >= kMinModulation && index <= kMaxModulation; }

// Bits 0x70 of octet 3, shifted down to 0..7, index the table. Octet 3 of 0x20 gives bits 2, which
// is code 3.
int scanCodeOf(std::uint8_t octet3) { return kScanCodeFromBits[(octet3 & 0x70) >> 4]; }
}  // namespace

int modulationRate(int index) { return validIndex(index) ? kRates[index] : 0; }
std::string_view longModulationText(int index) { return validIndex(index) ? kLong[index] : ""; }
std::string_view shortModulationText(int index) { return validIndex(index) ? kShort[index] : ""; }

// 9600 and any rate not listed give '3'.
char class2RateChar(int desiredBps) {
  switch (desiredBps) {
    case 2400: return '0';
    case 4800: return '1';
    case 7200: return '2';
    case 12000: return '4';
    case 14400: return '5';
    default: return '3';
  }
}

int scanLineMs(int scanTimeCode, bool fine) {
  if (scanTimeCode < 0 || scanTimeCode > 7) return 0;
  return fine ? kScanFine[scanTimeCode] : kScanStandard[scanTimeCode];
}

void T30Params::recomputeMinLineBytes() {
  // Example: code 4 at standard resolution is 20 ms; at 9600 bps, 20 * 9600 / 8000 = 24 bytes.
  minLineBytes = scanLineMs(scanTimeCode, sessionFine) * sessionRate / 8000;
}

int T30Params::bestIndex(bool withRemote) const {
  // A desired rate below the slowest one would leave nothing: take 2400.
  const int desired = std::max(desiredBps, kRates[1]);
  // Searches from the top index down, and the first index allowed and at or below the desired rate
  // wins. With desired 9600, local 1..6 and remote 1..4, the result is 4. When nothing matches,
  // the result is 1.
  for (int i = kMaxModulation; i >= kMinModulation; --i)
    if (localSpeeds[size_t(i)] && (!withRemote || remoteSpeeds[size_t(i)]) && kRates[i] <= desired) return i;
  return kMinModulation;
}

void T30Params::readSpeedQuery(std::string_view line) {
  // A line without a comma is not a speed list and changes nothing.
  if (line.find(',') == std::string_view::npos) return;
  const std::string_view marks[7] = {"", "", "", "72", "96", "121", "145"};
  // Only indexes 3..6 are looked for, by substring. Flags are set but never cleared, so indexes 1
  // and 2 keep their earlier values.
  for (int i = 3; i <= kMaxModulation; ++i)
    if (line.find(marks[i]) != std::string_view::npos) localSpeeds[size_t(i)] = true;
  // Settles on the highest local index, or 1 when none is set.
  modulationIndex = kMaxModulation;
  while (modulationIndex > kMinModulation && !localSpeeds[size_t(modulationIndex)]) --modulationIndex;
}

bool T30Params::fallBack() {
  // Starts one below the current index; an index qualifies only when both local and remote have
  // it.
  int index = modulationIndex - 1;
  while (index >= kMinModulation && !(localSpeeds[size_t(index)] && remoteSpeeds[size_t(index)])) --index;
  const bool found = index >= kMinModulation;
  if (found) {
    modulationIndex = index;
    sessionRate = kRates[index];
  }
  // Recomputed even when nothing was found, with the old rate kept.
  recomputeMinLineBytes();
  return found;
}

T30Fif buildDIS(int modulationIndex) {
  // Rate bits a receiver offers: V.27ter only, V.27ter and V.29, or V.17 too.
  static constexpr std::uint8_t kDisRate[7] = {0x00, 0x00, 0x08, 0x0C, 0x0C, 0x2C, 0x2C};
  // An out-of-range index is treated as 1.
  const int i = validIndex(modulationIndex) ? modulationIndex : 1;
  return {0x00, std::uint8_t(0x42 | kDisRate[i]), 0xF9, 0x00};
}

T30Fif buildDCS(const T30Params& params, bool pageFine, bool pageWide) {
  // Rate bits of the chosen modulation: V.27ter 2400/4800, V.29 7200/9600,
  // V.17 12000/14400.
  static constexpr std::uint8_t kDcsRate[7] = {0x00, 0x00, 0x08, 0x0C, 0x04, 0x28, 0x20};
  const int i = validIndex(params.modulationIndex) ? params.modulationIndex : 1;
  std::uint8_t octet2 = std::uint8_t(0x02 | kDcsRate[i]);
  if (pageFine) octet2 |= 0x40;
  std::uint8_t scanBits = 0x00;
  // The scan time is encoded from its milliseconds at the session resolution. 20 ms and any value
  // not listed leave the bits 0.
  switch (scanLineMs(params.scanTimeCode, params.sessionFine)) {
    case 0: scanBits = 0x70; break;
    case 5: scanBits = 0x10; break;
    case 10: scanBits = 0x20; break;
    case 40: scanBits = 0x40; break;
    default: scanBits = 0x00; break;  // 20 ms
  }
  // Example: 10 ms and a wide page give 0x88 + 0x20 + 0x01 = 0xA9.
  const std::uint8_t octet3 = std::uint8_t(0x88 + scanBits + (pageWide ? 0x01 : 0x00));
  return {0x00, octet2, octet3, 0x00};
}

void decodeDIS(T30Params& p, const std::uint8_t* fif, size_t length, bool pageFine, bool pageWide) {
  // Missing octets read as 0. A 2-byte DIS therefore gives scan bits 0, which is code 5.
  const std::uint8_t octet2 = length > 1 ? fif[1] : 0;
  const std::uint8_t octet3 = length > 2 ? fif[2] : 0;
  p.remoteSpeeds.fill(false);
  // Indexes 1 and 2 are taken as offered by every remote.
  p.remoteSpeeds[1] = p.remoteSpeeds[2] = true;
  if (octet2 & 0x20) p.remoteSpeeds[6] = true;
  if (octet2 & 0x10) p.remoteSpeeds[5] = true;
  if ((octet2 & 0x2C) == 0x2C) p.remoteSpeeds[5] = true;  // V.17 has 12000 as well
  if ((octet2 & 0x0C) == 0x04) p.remoteSpeeds[4] = true;
  if ((octet2 & 0x0C) == 0x0C) p.remoteSpeeds[3] = p.remoteSpeeds[4] = true;
  // The index is chosen only after the remote speeds are set, limited by desiredBps and the local
  // speeds.
  p.modulationIndex = p.bestIndex(true);
  p.sessionRate = modulationRate(p.modulationIndex);
  // Resolution and width come from the page to send. The remote's own abilities go to remoteFine
  // and remoteWide.
  p.sessionFine = pageFine;
  p.sessionWide = pageWide;
  p.sessionEcm = false;
  p.remoteFine = (octet2 & 0x40) != 0;
  p.remoteWide = (octet3 & 0x03) == 0x01;
  p.scanTimeCode = scanCodeOf(octet3);
  p.recomputeMinLineBytes();
}

void decodeDCS(T30Params& p, const std::uint8_t* fif, size_t length) {
  const std::uint8_t octet2 = length > 1 ? fif[1] : 0;
  const std::uint8_t octet3 = length > 2 ? fif[2] : 0;
  int index = 1;
  // The three listed patterns are matched first on bits 0x3C. Otherwise 0x20 or 0x10 selects index
  // 6 or 5, and the 0x0C bits select the rest. For example, octet 2 of 0x08 gives kByBits[2] = 2.
  switch (octet2 & 0x3C) {
    case 0x28: index = 5; break;  // V.17 12000
    case 0x2C: index = 3; break;  // V.17 7200
    case 0x24: index = 4; break;  // V.17 9600
    default:
      if (octet2 & 0x20) index = 6;
      else if (octet2 & 0x10) index = 5;
      else {
        static constexpr int kByBits[4] = {1, 4, 2, 3};  // 0x00, 0x04, 0x08, 0x0C
        index = kByBits[(octet2 & 0x0C) >> 2];
      }
  }
  p.modulationIndex = index;
  p.sessionRate = modulationRate(index);
  p.sessionFine = (octet2 & 0x40) != 0;
  p.sessionWide = (octet3 & 0x03) == 0x01;
  p.sessionEcm = false;
  p.scanTimeCode = scanCodeOf(octet3);
  p.modulationText = std::string(longModulationText(index));
  p.recomputeMinLineBytes();
}

void readClass2Params(T30Params& p, std::string_view v) {
  // Positions are 1-based and the values sit at odd positions between commas. In "1,3,0,...",
  // position 1 is the resolution and position 3 the rate. A position past the end gives '\0'.
  auto at = [&](size_t position) { return position <= v.size() ? v[position - 1] : '\0'; };
  p.sessionFine = p.remoteFine = at(1) == '1';
  switch (at(3)) {
    case '0': p.sessionRate = 2400; break;
    case '1': p.sessionRate = 4800; break;
    case '2': p.sessionRate = 7200; break;
    case '4': p.sessionRate = 12000; break;
    case '5': p.sessionRate = 14400; break;
    default: p.sessionRate = 9600; break;
  }
  p.sessionWide = p.remoteWide = at(5) == '1';
  // Either 1 or 2 turns ECM on.
  p.sessionEcm = at(11) == '1' || at(11) == '2';
  const char st = at(15);
  // The scan time code is left as it was when the character is not a digit from 0 to 7.
  if (st >= '0' && st <= '7') p.scanTimeCode = st - '0';
  p.recomputeMinLineBytes();
}

TrainingCheck::Result TrainingCheck::feed(std::uint8_t byte) {
  // The byte after a DLE is never taken as a new DLE, so DLE DLE counts both bytes as data.
  if (afterDle_) {
    afterDle_ = false;
    if (byte == 0x03) {
      // The share of nonzero bytes among all those counted before ETX, the DLE included; no bytes
      // counts as 100. Example: 200 bytes with 4 nonzero is 2%, which is Good.
      const int percent = total_ == 0 ? 100 : std::uint16_t(nonZero_ * 100 / total_);
      return percent < 10 ? Good : Failed;
    }
  } else if (byte == 0x10) {
    afterDle_ = true;
  }
  ++total_;
  if (byte != 0) ++nonZero_;
  return Continue;
}

}  // namespace qvx
