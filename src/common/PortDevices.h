#pragma once
// Which device file serial port n (COM1 is 1) opens: the [Ports] COMn key of
// QVX.INI when the settings gave one, else /dev/ttyS(n-1).
#include <map>
#include <string>

namespace qvx {

std::string portDevice(int portNumber);

// The mapping as set now (port number to device).
std::map<int, std::string> portDevices();

// Replaces the whole mapping (the settings load passes the [Ports] section).
void setPortDevices(std::map<int, std::string> devices);

}  // namespace qvx
