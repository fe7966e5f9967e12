// The modem helpers against the modem simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cerrno>

#include "modemsim/PortOnSim.h"
#include "serial/PortLock.h"
#include "modem/ModemHelpers.h"
#include "settings/Settings.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

// A private data directory (settings) and lock directory per test.
class ModemHelpersTest : public ::testing::Test {
 protected:
  // Port locks go into this test's temporary directory and the settings start from defaults, so
  // tests share no lock files or settings.
  void SetUp() override {
    savedLockDir_ = PortLock::lockDirectory();
    PortLock::setLockDirectory(home_.path());
    QvxSettings() = TQvxSettings{};
  }
  void TearDown() override {
    // Restores the lock directory and clears any COM-number-to-device mapping a test set.
    PortLock::setLockDirectory(savedLockDir_);
    setPortDevices({});
  }
  TempHome home_;
  std::filesystem::path savedLockDir_;
};

const std::string kInUse3 =
    "The communications port is in use ( Com 3 )\r\n\r\nPlease make sure that all communication programs "
    "(internet, AOL, etc) are closed, and then try again.";

TEST_F(ModemHelpersTest, OpenPortGivesTheMessageOfEachFailure) {
  PortOnSim p(3);
  std::string message = "stale";
  // A successful open empties the message, which was "stale" beforehand.
  ASSERT_TRUE(OpenPort(p.port, message));
  EXPECT_EQ(message, "");
  TQvxComPort second;
  second.SetComNumber(3);
  EXPECT_FALSE(OpenPort(second, message));  // -2008: same port in this process
  EXPECT_EQ(message, kInUse3);
  // Closing the first port makes the next failure come from the lock file, not from the port being
  // open in this process.
  p.port.SetOpen(false);

  // The lock holds a process number right-aligned in ten characters. It gives the same in-use
  // message as the in-process case.
  writeFile(PortLock::lockFileFor(p.sim.devicePath()), "         1\n");  // held by a live process
  EXPECT_FALSE(OpenPort(p.port, message));
  EXPECT_EQ(message, kInUse3);
  std::filesystem::remove(PortLock::lockFileFor(p.sim.devicePath()));

  // An unsupported baud rate is reported with the serial library's error name in an "Error
  // message:" line.
  p.port.SetBaud(12345);
  EXPECT_FALSE(OpenPort(p.port, message));
  EXPECT_EQ(message,
            "Unable to open the specified communications port ( Com3 )\r\nError message: ie_Baudrate - unsupported baud rate");

  TQvxComPort com6;
  com6.SetComNumber(6);
  // COM6 is mapped to a path that does not exist, and the message then has no "Error message:"
  // line.
  setPortDevices({{6, (home_.path() / "ttyS5").string()}});
  EXPECT_FALSE(OpenPort(com6, message));
  EXPECT_EQ(message, "Unable to open the specified communications port ( Com6 )");

  setPortDevices({{6, home_.path().string()}});  // a directory: a system error without a code
  EXPECT_FALSE(OpenPort(com6, message));
  // rfind at position 0 tests for a prefix; the system's error text follows it.
  EXPECT_EQ(message.rfind("Unable to open the specified communications port( Com6 )\r\nError message: ", 0), 0u)
      << message;
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;

  TQvxComPort unset;
  // A default port has ComNumber 0 and fails with its own explanatory text.
  EXPECT_FALSE(OpenPort(unset, message));
  EXPECT_EQ(message,
            "Unable to open the specified communications port ( Com0 )\r\nError message: The ComNumber property of "
            "the TQvxComPort has not been set");
}

TEST_F(ModemHelpersTest, OpenPortMessagesForFailuresThatNeedNoDevice) {
  // Turns a throwing callable into an exception_ptr, so OpenPortMessage can be checked without any
  // device. It gives a null pointer when nothing is thrown.
  auto failure = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return std::current_exception();
    }
    return std::exception_ptr();
  };
  std::string denied = OpenPortMessage(2, failure([] { throwOpenFailure(EACCES, "/dev/ttyS1"); }));
  EXPECT_EQ(denied.rfind("Unable to open the specified communications port( Com2 )\r\nError message: ", 0), 0u);
  // A permission error adds a hint about the dialout group.
  EXPECT_NE(denied.find("dialout group"), std::string::npos) << denied;
  EXPECT_EQ(OpenPortMessage(2, failure([] { throw ESerialError(-2999); })),
            "Unable to open the specified communications port ( Com2 )\r\nError message: Unknown error");
  // The first 45 characters are the in-use line for COM 4 plus its CR LF.
  EXPECT_EQ(OpenPortMessage(4, failure([] { throw ESerialError(ecHardware); })).substr(0, 45),
            "The communications port is in use ( Com 4 )\r\n");
}

TEST_F(ModemHelpersTest, CheckModemWithAndWithoutEcho) {
  // With the echo on or off, CheckModem sends only "AT".
  for (bool echo : {true, false}) {
    SCOPED_TRACE(echo);
    PortOnSim p;
    p.sim.setEcho(echo);
    p.open();
    EXPECT_TRUE(CheckModem(p.port));
    EXPECT_EQ(p.sim.commands(), std::vector<std::string>{"AT"});
  }
}

TEST_F(ModemHelpersTest, CheckModemFallsBackToTheResetString) {
  PortOnSim p;
  p.sim.setAnswer("AT", ModemReply{{}, ModemResult::Error});
  p.open();
  // A reset string of spaces counts as blank.
  QvxSettings().ResetString = "   ";  // blank: no second try
  EXPECT_FALSE(CheckModem(p.port));
  EXPECT_EQ(p.sim.commands(), std::vector<std::string>{"AT"});

  p.sim.clearLog();
  QvxSettings().ResetString = "ATZ";
  EXPECT_TRUE(CheckModem(p.port));
  EXPECT_EQ(p.sim.commands(), (std::vector<std::string>{"AT", "ATZ"}));
}

TEST_F(ModemHelpersTest, SilentSlowAndLossyModems) {
  struct Case {
    const char* name;
    std::function<void(ModemSim&)> setup;
    bool answers;
  };
  // A silent modem and one dropping every second byte fail, while a 900 ms reply delay still
  // counts as an answer.
  const Case cases[] = {
      {"silent", [](ModemSim& s) { s.setSilent(true); }, false},
      {"slow", [](ModemSim& s) { s.setReplyDelay(std::chrono::milliseconds(900)); }, true},
      {"drops bytes", [](ModemSim& s) { s.setEcho(false), s.setDropEvery(2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortOnSim p;
    c.setup(p.sim);
    p.open();
    EXPECT_EQ(CheckModem(p.port), c.answers);
    // Waits until the simulator has logged a command, so a fail is not caused by nothing being
    // sent.
    EXPECT_TRUE(p.sim.waitForCommands(1, std::chrono::seconds(1)));
  }
}

TEST_F(ModemHelpersTest, SendModemCommandPrefixesAtIntoTheSetting) {
  PortOnSim p;
  p.open();
  // The reset string lacks "AT", so SendModemCommand writes the prefixed form back into the
  // setting itself, and SaveSettings stores it.
  QvxSettings().ResetString = "&F";
  EXPECT_TRUE(SendModemCommand(p.port, QvxSettings().ResetString));
  EXPECT_EQ(QvxSettings().ResetString, "AT&F");
  SaveSettings();
  EXPECT_NE(readFile(settingsFilePath()).find("String=AT&F"), std::string::npos);

  // The check for "AT" ignores case.
  std::string lower = "at&c1";  // has "AT" when upper-cased: left alone
  EXPECT_TRUE(SendModemCommand(p.port, lower));
  EXPECT_EQ(lower, "at&c1");
  EXPECT_EQ(p.sim.commands(), (std::vector<std::string>{"AT&F", "at&c1"}));

  p.sim.setAnswer("ATX9", ModemReply{{}, ModemResult::Error});
  std::string refused = "X9";
  EXPECT_FALSE(SendModemCommand(p.port, refused));
  // Even a refused command keeps its "AT" prefix in the caller's string.
  EXPECT_EQ(refused, "ATX9");
}

TEST_F(ModemHelpersTest, ResetToFactorySettingsSendsAtAmpF) {
  PortOnSim p;
  p.open();
  // ATE0 turns the simulator's echo off, so the echo being on again afterwards shows the effect of
  // AT&F.
  std::string echoOff = "ATE0";
  ASSERT_TRUE(SendModemCommand(p.port, echoOff));
  EXPECT_FALSE(p.sim.echo());
  EXPECT_TRUE(ResetModemToFactorySettings(p.port));
  EXPECT_EQ(p.sim.commands().back(), "AT&F");
  EXPECT_TRUE(p.sim.echo());
}

TEST_F(ModemHelpersTest, ExceptionsCountAsNoAnswer) {
  // On a port that was never opened every helper returns false and the simulator receives nothing.
  PortOnSim p;  // port closed and not opened automatically
  std::string command = "ATZ";
  EXPECT_FALSE(SendModemCommand(p.port, command));
  EXPECT_FALSE(ResetModemToFactorySettings(p.port));
  EXPECT_FALSE(CheckModem(p.port));
  EXPECT_TRUE(p.sim.commands().empty());
}

}  // namespace
}  // namespace qvx::test
