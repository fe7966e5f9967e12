/*
 * Maps fax class settings values 0..3 to display names and engine classes, and rate list positions
 * to bits-per-second rates and back, with a fixed fallback outside each table.
 */
#include "settings/FaxClassNames.h"

namespace qvx {
namespace {
constexpr const char* kClassNames[] = {"AutoDetect", "Class 1", "Class 2", "Class 2.0"};
constexpr int kRates[] = {2400, 4800, 7200, 9600, 12000, 14400};
}  // namespace

std::string FaxClassName(int value) {
  return value >= 0 && value < 4 ? kClassNames[value] : "unknown";
}

TFaxClass FaxClassFromSetting(int value) {
  // Value 0 gives the engine class one above it, so AutoDetect is not fcUnknown.
  return value >= 0 && value < 4 ? static_cast<TFaxClass>(value + 1) : fcUnknown;
}

int RateFromPosition(int position) {
  return position >= 0 && position < 6 ? kRates[position] : 9600;
}

int PositionFromRate(int rate) {
  for (int i = 0; i < 6; ++i)
    if (kRates[i] == rate) return i;
  // An unlisted rate such as 28800 selects position 3, the 9600 entry.
  return 3;
}

}  // namespace qvx
