#pragma once
// A modem simulator with a TQvxComPort on its pseudo-terminal, mapped to a
// COM number, plus a small waiting helper. Header-only: users link qvx_serial.
#include <chrono>
#include <functional>
#include <thread>

#include "common/PortDevices.h"
#include "modemsim/ModemSim.h"
#include "serial/ComPort.h"

namespace qvx::test {

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct PortOnSim {
  explicit PortOnSim(int comNumber = 3, std::size_t inSize = 8192, std::size_t outSize = 8192) {
    setPortDevices({{comNumber, sim.devicePath()}});
    port.SetComNumber(comNumber);
    port.SetInSize(inSize);
    port.SetOutSize(outSize);
    port.SetAutoOpen(false);
  }
  ~PortOnSim() {
    port.SetOpen(false);
    setPortDevices({});
  }
  TQvxDispatcher& open() {
    port.SetOpen(true);
    return port.Dispatcher();
  }

  ModemSim sim;
  TQvxComPort port;
};

}  // namespace qvx::test
