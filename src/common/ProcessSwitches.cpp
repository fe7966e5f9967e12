/*
 * Both switches start off until the settings set them.
 */
#include "common/ProcessSwitches.h"

namespace qvx {

std::atomic<bool> SerialPollingSwitch{false};
std::atomic<bool> PrintWaitSwitch{false};

}  // namespace qvx
