// Opening and closing ports: error codes, lock files, the same device twice.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "modemsim/PortOnSim.h"
#include "TempHome.h"
#include "serial/PortLock.h"

namespace qvx::test {
namespace {

// Returns the ESerialError code of a failed open, or 0 if the port opened; other exceptions pass
// through.
int openError(TQvxComPort& port) {
  try {
    port.SetOpen(true);
  } catch (const ESerialError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Lock files go to a private directory so parallel test programs never meet.
class OpenPortTest : public ::testing::Test {
 protected:
  // Points the lock directory into the test's own home, and TearDown puts back the saved one.
  void SetUp() override {
    saved_ = PortLock::lockDirectory();
    PortLock::setLockDirectory(home_.path());
  }
  void TearDown() override { PortLock::setLockDirectory(saved_); }
  std::filesystem::path lockFile(const PortOnSim& p) { return PortLock::lockFileFor(p.sim.devicePath()); }

  TempHome home_;
  std::filesystem::path saved_;
};

TEST(SerialErrorTexts, TableTextsAndOpenFailures) {
  EXPECT_EQ(serialErrorText(-2001), "ie_BadId - Specified comport doesn't exist");
  EXPECT_EQ(serialErrorText(-2005), "ie_Hardware - Specified comport in use");
  EXPECT_EQ(serialErrorText(-2008), "ie_Open - device already open");
  EXPECT_EQ(serialErrorText(-2011), "The ComNumber property of the TQvxComPort has not been set");
  EXPECT_EQ(serialErrorText(-2012), "Comport was not opened by Tapi");
  // A code without an entry in the table gives an empty text.
  EXPECT_EQ(serialErrorText(-1234), "");

  struct Case {
    int err;
    int code;  // 0: an ESerialSystemError
    const char* textPart;
  };
  // ENOENT, ENXIO and EIO mean a missing port, EBUSY a port in use, and EMFILE running out of
  // handles; EACCES and EPERM give a system error that mentions the dialout group; other errors
  // such as EISDIR give a system error naming the device.
  const Case cases[] = {
      {ENOENT, ecBadId, "doesn't exist"}, {ENXIO, ecBadId, "doesn't exist"},   {EIO, ecBadId, "doesn't exist"},
      {EBUSY, ecHardware, "in use"},      {EMFILE, ecNoMoreHandles, "handles"}, {EACCES, 0, "dialout group"},
      {EPERM, 0, "dialout group"},        {EISDIR, 0, "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    try {
      throwOpenFailure(c.err, "/dev/ttyS1");
    } catch (const ESerialError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_NE(std::string(e.what()).find(c.textPart), std::string::npos) << e.what();
    } catch (const ESerialSystemError& e) {
      EXPECT_EQ(c.code, 0);
      EXPECT_EQ(e.Errno(), c.err);
      EXPECT_NE(std::string(e.what()).find(c.textPart), std::string::npos) << e.what();
    }
  }
}

// Without a ComNumber the open fails with ecNoPortSelected; a missing path and a regular file,
// which is no terminal, both give ecBadId.
TEST_F(OpenPortTest, RefusesMissingUnsetAndNonTerminalDevices) {
  TQvxComPort port;
  EXPECT_EQ(openError(port), ecNoPortSelected);

  setPortDevices({{6, (home_.path() / "no-such-tty").string()}});
  port.SetComNumber(6);
  EXPECT_EQ(openError(port), ecBadId);

  writeFile(home_.path() / "plain-file", "x");
  setPortDevices({{6, (home_.path() / "plain-file").string()}});
  EXPECT_EQ(openError(port), ecBadId);
  EXPECT_FALSE(port.Open());
  // A failed open leaves no lock behind.
  EXPECT_FALSE(std::filesystem::exists(PortLock::lockFileFor((home_.path() / "plain-file").string())));
  // Clears the device table so later tests do not see these paths.
  setPortDevices({});
}

// Bad baud rate, data bits and stop bits are all refused, and no lock file is created for any of
// them.
TEST_F(OpenPortTest, RefusesBadLineSettingsBeforeTouchingTheDevice) {
  PortOnSim p;
  p.port.SetBaud(12345);
  EXPECT_EQ(openError(p.port), ecBaudRate);
  p.port.SetBaud(19200);
  p.port.SetDataBits(9);
  EXPECT_EQ(openError(p.port), ecByteSize);
  p.port.SetDataBits(8);
  p.port.SetStopBits(3);
  EXPECT_EQ(openError(p.port), ecDefault);
  EXPECT_FALSE(std::filesystem::exists(lockFile(p)));
}

TEST_F(OpenPortTest, WritesLockFileWithPidAndRemovesItAtClose) {
  PortOnSim p;
  // A lock is named "LCK.." plus the device path after "/dev/", with further slashes turned into
  // underscores.
  EXPECT_EQ(PortLock::lockFileFor("/dev/pts/3"), home_.path() / "LCK..pts_3");
  EXPECT_EQ(PortLock::lockFileFor("/dev/ttyS0"), home_.path() / "LCK..ttyS0");
  p.port.SetOpen(true);
  char expected[16];
  // The lock holds the PID right-aligned in ten characters, followed by a newline.
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(getpid()));
  EXPECT_EQ(readFile(lockFile(p)), expected);
  p.port.SetOpen(false);
  EXPECT_FALSE(std::filesystem::exists(lockFile(p)));
}

// A lock naming PID 1 counts as held and is left as it is; a forked and reaped child gives a PID
// of no running process, so that lock is stale and is replaced with this process's PID.
TEST_F(OpenPortTest, LockOfLiveProcessMeansInUseStaleLockIsTakenOver) {
  PortOnSim p;
  writeFile(lockFile(p), "         1\n");  // init: always alive
  EXPECT_EQ(openError(p.port), ecHardware);
  EXPECT_EQ(readFile(lockFile(p)), "         1\n");  // not ours to remove

  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);  // now a PID of no running process
  writeFile(lockFile(p), std::to_string(child) + "\n");
  EXPECT_EQ(openError(p.port), 0);
  EXPECT_TRUE(p.port.Open());
  EXPECT_EQ(std::stol(readFile(lockFile(p))), getpid());
}

// An flock held on the device through another descriptor makes the open fail with ecHardware and
// no lock file; once it is released, the open succeeds.
TEST_F(OpenPortTest, DeviceLockedByAnotherProgramIsInUse) {
  PortOnSim p;
  int other = open(p.sim.devicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(openError(p.port), ecHardware);
  EXPECT_FALSE(std::filesystem::exists(lockFile(p)));
  flock(other, LOCK_UN);
  close(other);
  EXPECT_EQ(openError(p.port), 0);
}

// A second port object on the same number gets ecAlreadyOpen until the first one closes.
TEST_F(OpenPortTest, SamePortTwiceInOneProcessGivesAlreadyOpen) {
  PortOnSim p;
  p.port.SetOpen(true);
  TQvxComPort second;
  second.SetComNumber(3);
  EXPECT_EQ(openError(second), ecAlreadyOpen);
  p.port.SetOpen(true);  // opening an open port is harmless
  EXPECT_TRUE(p.port.Open());
  p.port.SetOpen(false);
  EXPECT_EQ(openError(second), 0);
}

// Without AutoOpen, asking a closed port for its dispatcher throws ecNotOpen; with AutoOpen,
// PutString opens the port itself.
TEST_F(OpenPortTest, AutoOpenAndClosedPortUse) {
  PortOnSim p;
  try {
    p.port.Dispatcher();
    FAIL() << "a closed port without AutoOpen must refuse";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode(), ecNotOpen);
  }
  p.port.SetAutoOpen(true);
  EXPECT_EQ(p.port.PutString("AT\r"), 0);
  EXPECT_TRUE(p.port.Open());
  EXPECT_TRUE(p.port.WaitForString("ok", 36));
}

// Handles are positive, at most 0xFFFF and distinct, and FromHandle finds the dispatcher until its
// port closes.
TEST_F(OpenPortTest, DispatcherHandlesAndPseudoTerminalLines) {
  PortOnSim a(3);
  TQvxDispatcher& da = a.open();
  ModemSim otherSim;
  setPortDevices({{3, a.sim.devicePath()}, {4, otherSim.devicePath()}});
  TQvxComPort b;
  b.SetComNumber(4);
  b.SetOpen(true);
  TQvxDispatcher& db = b.Dispatcher();
  EXPECT_GT(da.Handle(), 0);
  EXPECT_LE(da.Handle(), 0xFFFF);
  EXPECT_NE(da.Handle(), db.Handle());
  EXPECT_EQ(TQvxDispatcher::FromHandle(db.Handle()), &db);
  int handle = db.Handle();
  b.SetOpen(false);
  EXPECT_EQ(TQvxDispatcher::FromHandle(handle), nullptr);

  // No modem lines on a pseudo-terminal: carrier off, line changes succeed.
  EXPECT_FALSE(da.CarrierDetect());
  EXPECT_EQ(da.SetDTR(false), 0);
  EXPECT_EQ(da.SetRTS(true), 0);
  EXPECT_EQ(da.ChangeBaud(9600), 0);
  EXPECT_EQ(da.Baud(), 9600);
  EXPECT_EQ(da.LineSettings().DataBits, 8);
  // A refused baud rate leaves the port at its earlier 9600.
  EXPECT_EQ(da.ChangeBaud(12345), ecBaudRate);
  EXPECT_EQ(a.port.Baud(), 9600);
}

}  // namespace
}  // namespace qvx::test
