#pragma once
// Two process-wide switches that mirror settings for modules that do not read
// the settings copy. Written by the user-interface thread, read anywhere.
#include <atomic>

namespace qvx {

// Serial polling (the UseMotorolaSM56Fix setting): the serial reader also
// services the port on its poll time-out and reads on every service.
extern std::atomic<bool> SerialPollingSwitch;

// Print wait (the ImposeWaitBeforePrinting setting): the printer and viewer
// pause around each bitmap transfer.
extern std::atomic<bool> PrintWaitSwitch;

}  // namespace qvx
