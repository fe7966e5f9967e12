/*
 * Keeps the port-number-to-device mapping behind one mutex, so the settings load can replace it
 * while other threads look devices up.
 */
#include "common/PortDevices.h"

#include <mutex>

namespace qvx {
namespace {
std::mutex devicesMutex;
std::map<int, std::string> configuredDevices;
}  // namespace

std::string portDevice(int portNumber) {
  std::lock_guard lock(devicesMutex);
  if (auto it = configuredDevices.find(portNumber); it != configuredDevices.end() && !it->second.empty())
    return it->second;
  // An absent or empty entry falls back to the serial default, so port 1 gives /dev/ttyS0 and port
  // 3 gives /dev/ttyS2.
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::map<int, std::string> portDevices() {
  std::lock_guard lock(devicesMutex);
  // Returns a copy, so callers can read it after the lock is released.
  return configuredDevices;
}

void setPortDevices(std::map<int, std::string> devices) {
  std::lock_guard lock(devicesMutex);
  configuredDevices = std::move(devices);
}

}  // namespace qvx
