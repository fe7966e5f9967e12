/*
 * Checks shared conversion helpers: seconds to ticks and back, I/O error codes to their texts and
 * from errno values, and port numbers to serial device paths with per-port overrides.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "common/ErrorTexts.h"
#include "common/PortDevices.h"
#include "common/Ticks.h"

using namespace qvx;

TEST(Ticks, SecondsAndTicksConvert) {
  struct Case { std::int64_t seconds, ticks; };
  // 10 seconds give 182 ticks, not 180, so the scale is not a whole 18 ticks per second.
  for (Case c : {Case{0, 0}, Case{1, 18}, Case{10, 182}, Case{60, 1092}})
    EXPECT_EQ(secondsToTicks(c.seconds), c.ticks) << c.seconds;
  EXPECT_EQ(ticksToSeconds(18), 1);
  EXPECT_EQ(ticksToSeconds(0), 0);
  EXPECT_EQ(ticksToSeconds(1092), 60);
}

TEST(ErrorTexts, IoCodesAndErrno) {
  EXPECT_EQ(ioErrorText(-2), "File not found");
  EXPECT_EQ(ioErrorText(-3), "Path not found");
  EXPECT_EQ(ioErrorText(-5), "File access denied");
  EXPECT_EQ(ioErrorText(-100), "Attempt to read beyond end of file");
  // An unknown code gives empty text.
  EXPECT_EQ(ioErrorText(-7777), "");
  EXPECT_EQ(ioErrorFromErrno(ENOENT), -2);
  EXPECT_EQ(ioErrorFromErrno(ENOTDIR), -3);
  EXPECT_EQ(ioErrorFromErrno(EACCES), -5);
  EXPECT_EQ(ioErrorFromErrno(ENOSPC), -101);
}

TEST(PortDevices, MappingOverridesTtyS) {
  // By default port n maps to /dev/ttyS(n-1), and an override changes only the port it names. The
  // mapping is cleared at the end so other tests see the default.
  setPortDevices({});
  EXPECT_EQ(portDevice(1), "/dev/ttyS0");
  EXPECT_EQ(portDevice(6), "/dev/ttyS5");
  setPortDevices({{3, "/dev/ttyUSB0"}});
  EXPECT_EQ(portDevice(3), "/dev/ttyUSB0");
  EXPECT_EQ(portDevice(2), "/dev/ttyS1");
  setPortDevices({});
}
