#pragma once
// Finding the modem: try COM1 to COM6 (and, on Linux, every serial device
// present) on a lent port, with the result text of each and the advice at
// the end. The port finder window shows what this reports.
#include <functional>
#include <string>
#include <vector>

#include "modem/SerialDevices.h"
#include "serial/ComPort.h"

namespace qvx {

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 6;

// How a tried port came out.
enum class TPortOutcome { Modem, Unknown, InUse, Missing, Failed };

struct TPortResult {
  TPortOutcome outcome = TPortOutcome::Unknown;
  std::string text;  // "MODEM", "Unknown", "Port is already open (could be modem)", ...
};

// Opens the port as it is set up (number or device), checks for a modem and
// closes it again.
TPortResult TryPort(TQvxComPort& port);

struct TFindModemResult {
  int found = -1;          // the first COM port where a modem answered, else -1
  bool someInUse = false;  // a port was held by another program
  std::vector<std::string> captions;  // "Com 1: MODEM" ... one per port tried
  // Linux serial devices no COM port reaches yet, and whether a modem
  // answered on each (with its result text).
  struct Device {
    TSerialDevice device;
    TPortResult result;
  };
  std::vector<Device> devices;
  // The first of those where a modem answered, or null.
  const TSerialDevice* foundDevice() const;
};

// What the finder reports while it works: the caption of port i (1..6)
// ("Com 1: TESTING", then "Com 1: " and the result), and the same for each
// device ("TESTING", then the result text).
struct TFindModemView {
  std::function<void(int port, const std::string& caption)> portCaption;
  std::function<void(const TSerialDevice& device, const std::string& text)> deviceResult;
};

// Tries COM1..COM6 on the lent port, then the devices given that none of
// the six reaches (pass FindSerialDevices()). The port's number and device
// are left as the finder set them last; the caller puts its own back.
TFindModemResult FindModem(TQvxComPort& port, const std::vector<TSerialDevice>& devices,
                           const TFindModemView& view = {});

// The message under the ports when the search has ended.
std::string FindModemAdvice(const TFindModemResult& result);

}  // namespace qvx
