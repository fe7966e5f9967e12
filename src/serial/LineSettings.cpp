/*
 * Validates serial line settings and writes them to a terminal through termios. baudCode looks up
 * a numeric baud rate in a fixed table of termios speed constants; validateLineSettings checks
 * baud, data bits, parity and stop bits, and applyLineSettings validates first, then builds a
 * raw-mode configuration from scratch. applyBaud changes only the speeds, leaving the rest of the
 * current settings as they are.
 */
#include "serial/LineSettings.h"

#include <cerrno>
#include <termios.h>

#include "serial/SerialErrors.h"

namespace qvx {
namespace {

struct BaudCode {
  int baud;
  speed_t code = B0;
};

// Only these exact rates are accepted; 14400, for instance, is absent, so it gives ecBaudRate.
const BaudCode kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

bool baudCode(int baud, speed_t& code) {
  for (const auto& entry : kBauds)
    if (entry.baud == baud) {
      code = entry.code;
      return true;
    }
  return false;
}

}  // namespace

int validateLineSettings(const TLineSettings& s) {
  speed_t code = B0;
  if (!baudCode(s.Baud, code)) return ecBaudRate;
  if (s.DataBits < 5 || s.DataBits > 8) return ecByteSize;
  if (s.Parity < pNone || s.Parity > pSpace) return ecDefault;
  if (s.StopBits != 1 && s.StopBits != 2) return ecDefault;
  return 0;
}

int applyLineSettings(int fd, const TLineSettings& s, bool rtsCts) {
  if (int rc = validateLineSettings(s)) return rc;
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return -errno;
  cfmakeraw(&tio);
  speed_t code = B0;
  // The result is ignored because validateLineSettings has already found the rate in the table.
  baudCode(s.Baud, code);
  cfsetispeed(&tio, code);
  cfsetospeed(&tio, code);
  // Clears every bit set below, so nothing from the previous configuration carries over.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // DataBits 5..8 was validated, so the index is 0..3: 7 data bits selects CS7.
  tio.c_cflag |= kSizes[s.DataBits - 5] | CREAD | CLOCAL | HUPCL;
  switch (s.Parity) {
    case pNone: break;
    case pOdd: tio.c_cflag |= PARENB | PARODD; break;
    case pEven: tio.c_cflag |= PARENB; break;
    // With CMSPAR, PARODD chooses mark parity and its absence chooses space parity.
    case pMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case pSpace: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  // INPCK makes the receiver check the parity of incoming bytes.
  if (s.Parity != pNone) tio.c_iflag |= INPCK;
  if (s.StopBits == 2) tio.c_cflag |= CSTOPB;
  if (rtsCts) tio.c_cflag |= CRTSCTS;
  // Makes read return at once with what is waiting, or 0 when nothing is, which the dispatcher's
  // non-blocking reader relies on.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return -errno;
  return 0;
}

int applyBaud(int fd, int baud) {
  speed_t code = B0;
  if (!baudCode(baud, code)) return ecBaudRate;
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return -errno;
  cfsetispeed(&tio, code);
  cfsetospeed(&tio, code);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return -errno;
  return 0;
}

}  // namespace qvx
