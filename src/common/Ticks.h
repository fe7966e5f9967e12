#pragma once
// Ticks: 55 ms units (about 18.2 per second) taken from the millisecond clock.
#include <cstdint>

namespace qvx {

constexpr std::int64_t kTickMs = 55;

// Seconds to ticks as s * 1675 / 92, ticks to seconds as (t + 9) * 92 / 1675.
constexpr std::int64_t secondsToTicks(std::int64_t s) { return s * 1675 / 92; }
constexpr std::int64_t ticksToSeconds(std::int64_t t) { return (t + 9) * 92 / 1675; }

// Milliseconds of a steady clock; ticks of the same clock.
std::int64_t millisecondClock();
inline std::int64_t tickClock() { return millisecondClock() / kTickMs; }

}  // namespace qvx
