/*
 * Uses a steady clock, so ticks never jump when the wall clock is set.
 */
#include "common/Ticks.h"

#include <chrono>

namespace qvx {

std::int64_t millisecondClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qvx
