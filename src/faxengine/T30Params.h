#pragma once
// The negotiated parameters of a fax session and the rules that set them:
// the Class 1 speed tables, the modem's speed query answer, DIS and DCS
// building and decoding, fall-back after failed training, the scan time and
// the minimum coded line length, and the Class 2/2.0 parameter reports.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// Modulation indexes 1..6: 2400, 4800, 7200, 9600, 12000, 14400 bps.
constexpr int kMinModulation = 1;
constexpr int kMaxModulation = 6;

int modulationRate(int index);                     // bits per second; 0 outside 1..6
std::string_view longModulationText(int index);    // "24" .. "145": training, pages after MPS
std::string_view shortModulationText(int index);   // "24" .. "146": first page after CFR
char class2RateChar(int desiredBps);               // the "+FDIS" rate digit for a rate

// The minimum scan line time in ms that a scan time code (0..7) stands for.
int scanLineMs(int scanTimeCode, bool fine);

struct T30Params {
  std::array<bool, 7> localSpeeds{};   // [1..6]: the modem can run this index
  std::array<bool, 7> remoteSpeeds{};  // [1..6]: the remote offers it
  int modulationIndex = 1;
  int sessionRate = 0;            // bits per second (`LineSpeed`)
  int desiredBps = 9600;          // `DesiredBPS`
  bool sessionFine = false;
  bool sessionWide = false;
  bool sessionEcm = false;
  bool remoteFine = false;
  bool remoteWide = false;
  int scanTimeCode = 0;
  int minLineBytes = 0;
  std::string modulationText;     // of the session, copied from a DCS

  // Minimum line bytes from the scan time, resolution and rate.
  void recomputeMinLineBytes();
  // Highest index at most desired and set in local (and remote, when asked).
  // The desired rate is taken as at least 2400.
  int bestIndex(bool withRemote) const;
  // The speed query answer ("24,48,72,96,121,122,145,146") sets the local
  // speeds and the modulation index to the highest of them.
  void readSpeedQuery(std::string_view line);
  // Steps the modulation index down past every index not set on both sides;
  // false when none is left. Sets the session rate.
  bool fallBack();
};

// DIS and DCS information fields (4 bytes, as they pass the modem interface).
using T30Fif = std::array<std::uint8_t, 4>;

// The receiver's DIS for its modulation index.
T30Fif buildDIS(int modulationIndex);
// The sender's DCS for the session index, page resolution and width, and
// the session's scan time (at the session resolution).
T30Fif buildDCS(const T30Params& params, bool pageFine, bool pageWide);

// Decodes a received DIS: remote speeds and capabilities, then the session's
// index, rate, resolution and width for the page to send, scan time code and
// minimum line bytes.
void decodeDIS(T30Params& params, const std::uint8_t* fif, size_t length, bool pageFine, bool pageWide);
// Decodes a received DCS: session index, rate, resolution, width, scan time,
// minimum line bytes and the modulation text.
void decodeDCS(T30Params& params, const std::uint8_t* fif, size_t length);

// Reads a stripped Class 2/2.0 parameter report ("1,3,0,2,0,0,0,0") into the
// session and remote-capable values.
void readClass2Params(T30Params& params, std::string_view values);

// The receiver's check of the training sequence (TCF): fed byte by byte.
class TrainingCheck {
 public:
  enum Result { Continue, Good, Failed };
  // Feeds one byte; after a DLE, the next byte is its partner. Returns the
  // verdict once DLE ETX has arrived.
  Result feed(std::uint8_t byte);
  int total() const { return total_; }
  int nonZero() const { return nonZero_; }
  void reset() { *this = TrainingCheck(); }

 private:
  int total_ = 0;
  int nonZero_ = 0;
  bool afterDle_ = false;
};

}  // namespace qvx
