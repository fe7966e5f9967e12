#pragma once
// Line settings of a serial port and their translation to POSIX termios.
#include <string>

namespace qvx {

enum TParity : int { pNone, pOdd, pEven, pMark, pSpace };

// Software flow control: which side of the line XON/XOFF controls.
enum TSWFlowOptions : int { swfNone, swfReceive, swfTransmit, swfBoth };

// Hardware flow control bits (HWFlowOptions). Linux ties RTS and CTS
// together: either bit switches on the kernel's RTS/CTS handshake.
enum THWFlowOption : unsigned {
  hwfUseDTR = 1,      // lower DTR while the input buffer is above the flow-off level
  hwfUseRTS = 2,      // lower RTS likewise (the kernel's RTS/CTS handshake)
  hwfRequireDSR = 4,  // send only while DSR is on
  hwfRequireCTS = 8,  // send only while CTS is on (the kernel's RTS/CTS handshake)
};

struct TLineSettings {
  int Baud = 19200;
  TParity Parity = pNone;
  int DataBits = 8;
  int StopBits = 1;
};

// 0 when the settings can be used, else ecBaudRate, ecByteSize or ecDefault.
int validateLineSettings(const TLineSettings& settings);

// Puts an open terminal in raw mode with these settings (receiver on, modem
// control lines ignored for reading, hang-up on close, the kernel's RTS/CTS
// handshake when rtsCts). Returns 0, a serial-layer code, or -errno.
int applyLineSettings(int fd, const TLineSettings& settings, bool rtsCts);

// Changes only the speed of an open terminal: 0, ecBaudRate or -errno.
int applyBaud(int fd, int baud);

}  // namespace qvx
