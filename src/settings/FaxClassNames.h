#pragma once
// The fax class names of the FaxClass settings and the transfer rate table.
#include <string>

#include "common/FaxClass.h"

namespace qvx {

// 0 "AutoDetect", 1 "Class 1", 2 "Class 2", 3 "Class 2.0", else "unknown".
std::string FaxClassName(int value);
// The engine's class for a settings value: value + 1 for 0..3, else fcUnknown.
TFaxClass FaxClassFromSetting(int value);

// Rate list positions 0..5 stand for 2400 .. 14400 bits per second.
// A position outside the table gives 9600; a rate outside it gives position 3.
int RateFromPosition(int position);
int PositionFromRate(int rate);

}  // namespace qvx
