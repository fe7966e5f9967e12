#pragma once
// The serial devices present on this Linux machine: /dev/ttyS* with a real
// UART behind it, /dev/ttyUSB* and /dev/ttyACM*, with their stable names
// under /dev/serial/by-id and what udev (or sysfs) knows of them.
#include <filesystem>
#include <string>
#include <vector>

namespace qvx {

// Where the facts are read; tests point these at a made-up tree.
struct TSystemRoots {
  std::filesystem::path dev = "/dev";
  std::filesystem::path sys = "/sys";
  std::filesystem::path udevData = "/run/udev/data";
};

struct TSerialDevice {
  std::string name;    // "ttyACM0"
  std::string device;  // "/dev/ttyACM0"
  std::string byId;    // "/dev/serial/by-id/usb-..."; empty when there is none
  std::string vendor;  // "U.S. Robotics"; empty when unknown
  std::string model;   // "USB Modem"
  std::string driver;  // "cdc_acm", "serial8250" ...

  // The name to store in [Ports]: the by-id name when there is one.
  const std::string& stableName() const { return byId.empty() ? device : byId; }
  // "U.S. Robotics USB Modem" or "" when udev knows nothing.
  std::string product() const;
  // "/dev/ttyACM0 (U.S. Robotics USB Modem)" or the device alone.
  std::string description() const;
};

// The devices present, sorted by kind (ttyS, ttyUSB, ttyACM) and number.
std::vector<TSerialDevice> FindSerialDevices(const TSystemRoots& roots = {});

// True when two device paths name the same device (a by-id link and its
// target, for example).
bool SameDevice(const std::string& a, const std::string& b);

}  // namespace qvx
