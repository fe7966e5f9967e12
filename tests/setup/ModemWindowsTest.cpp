// The modem windows through their real handlers, against modem simulators on
// pseudo-terminals behind COM ports of [Ports].
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRadioButton>

#include "faxengine/FaxComponents.h"
#include "modemsim/ModemSim.h"
#include "setup/CheckFaxClassForm.h"
#include "setup/FindModemForm.h"
#include "setup/InitStringHelperForm.h"
#include "setup/Preferences.h"
#include "setup/QuickSetupForm.h"
#include "setup/SetupTestSupport.h"
#include "setup/SetupWindows.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

using ModemWindowsTest = SetupFixture;

// Collects the captions of the six port labels, Com 1 to Com 6, for a single comparison.
QStringList portCaptions(const TFindModemForm& form) {
  QStringList captions;
  for (int i = 1; i <= 6; ++i) captions << form.portLabel(i)->text();
  return captions;
}

TEST_F(ModemWindowsTest, FinderReportsBothModemsAndSuggestsTheFirst) {
  ModemSim com2, com4;
  // Only COM 2 and COM 4 lead to simulators; the other numbers lead to devices that do not exist.
  mapPorts({{2, com2.devicePath()}, {4, com4.devicePath()}});
  auto port = MakeSetupPort(1);
  TFindModemForm form(*port, noDevices());
  EXPECT_EQ(form.windowTitle(), "Finding Modem...Please wait");
  EXPECT_TRUE(form.okButton()->isHidden());
  PromptRecorder rec;
  form.FindModem();
  EXPECT_EQ(portCaptions(form), (QStringList{"Com 1: Port does not exist", "Com 2: MODEM", "Com 3: Port does not exist",
                                             "Com 4: MODEM", "Com 5: Port does not exist",
                                             "Com 6: Port does not exist"}));
  // found() is the first port with a modem, 2, and the advice names that one although COM 4
  // answered too.
  EXPECT_EQ(form.found(), 2);
  EXPECT_EQ(form.messageLabel()->text(), "A modem was found on Com Port 2. We suggest setting the Port as Com 2.");
  // OK appears and the title changes only after the search finishes.
  EXPECT_FALSE(form.okButton()->isHidden());
  EXPECT_EQ(form.windowTitle(), "Find Modem");
  EXPECT_EQ(rec.beeps(), 1);
  // The search leaves the port it used closed.
  EXPECT_FALSE(port->Open());
}

TEST_F(ModemWindowsTest, NoModemAdviceMentionsCableDslAndIsdn) {
  auto port = MakeSetupPort(1);
  TFindModemForm form(*port, noDevices());
  PromptRecorder rec;
  form.FindModem();
  // -1 when no port answered.
  EXPECT_EQ(form.found(), -1);
  EXPECT_EQ(form.messageLabel()->text(),
            "No modem found. If you know which Com port your modem uses, you can also just set the Port to that "
            "setting. Please note that Quorvexdoes not work with CABLE, DSL or ISDN connections.");
}

TEST_F(ModemWindowsTest, PortHeldByAnotherProgramCouldBeTheModem) {
  ModemSim com3;
  mapPorts({{3, com3.devicePath()}});
  // Another process holds the device, as a communication program would.
  QProcess holder;
  // flock takes the lock on the device and prints "held" only once it has it, so waiting for
  // output makes sure the device is busy before the search starts.
  holder.start("flock", {QString::fromStdString(com3.devicePath()), "-c", "echo held; exec sleep 30"});
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  auto port = MakeSetupPort(1);
  TFindModemForm form(*port, noDevices());
  PromptRecorder rec;
  form.FindModem();
  // The holder is stopped right after the search, before the assertions, so a failing check cannot
  // leave it running for thirty seconds.
  holder.kill();
  holder.waitForFinished();
  // A port that cannot be opened because another process holds it is reported as possibly the
  // modem rather than missing.
  EXPECT_EQ(form.portLabel(3)->text(), "Com 3: Port is already open (could be modem)");
  EXPECT_TRUE(form.messageLabel()->text().startsWith(
      "No modem found. Please make sure that all communication programs (internet, AOL, etc) are closed"));
}

TEST_F(ModemWindowsTest, QuickSetupTakesTheFoundPortAndSavesOnOk) {
  ModemSim com2, com4;
  mapPorts({{2, com2.devicePath()}, {4, com4.devicePath()}});
  TQuickSetupForm quick(nullptr, noDevices());
  // Button ids count from 0, so id 0 is Com 1 and id 1 is Com 2.
  EXPECT_EQ(quick.comPort()->checkedId(), 0);  // never set: Com1
  PromptRecorder yes;
  okWhenDone();
  quick.FindModemButtonClick();
  ASSERT_EQ(yes.texts(), std::vector<QString>{"Set Com Port to Com 2"});
  EXPECT_EQ(yes.seen.back().caption, "Com Port");
  EXPECT_EQ(quick.comPort()->checkedId(), 1);
  EXPECT_EQ(quick.port().ComNumber(), 1);  // the port number put back: the selection before the question
  quick.name()->setText("Ada Lovelace");
  quick.faxNumber()->setText("+1 555 0100");
  quick.accept();
  const IniFile ini(home.path() / "QVX.INI");
  // The stored ComPort is the button id, 1 for Com 2.
  EXPECT_EQ(ini.readInteger("Modem", "ComPort", -1), 1);
  EXPECT_EQ(ini.readString("User", "Name", ""), "Ada Lovelace");
  EXPECT_EQ(ini.readString("User", "Fax", ""), "+1 555 0100");
}

// A USB modem that no COM port reaches: a made-up /dev and /sys where
// ttyACM0 is the simulator's pseudo-terminal.
TEST_F(ModemWindowsTest, ModemOnAnUnmappedDeviceIsPutBehindTheSelectedPort) {
  ModemSim usb;
  const TSystemRoots roots = noDevices();
  // Builds a device tree where /dev/ttyACM0 links to the simulator's pseudo-terminal, a by-id link
  // points at it, /sys gives it device number 166:0, and the udev record named after that number
  // holds vendor and model.
  fs::create_directories(roots.dev / "serial" / "by-id");
  fs::create_directories(roots.sys / "class" / "tty" / "ttyACM0");
  fs::create_symlink(usb.devicePath(), roots.dev / "ttyACM0");
  fs::create_symlink("../../ttyACM0", roots.dev / "serial" / "by-id" / "usb-Test_Fax_Modem-if00");
  writeFile(roots.sys / "class" / "tty" / "ttyACM0" / "dev", "166:0\n");
  fs::create_directories(roots.udevData);
  writeFile(roots.udevData / "c166:0", "E:ID_VENDOR=Test\nE:ID_MODEL=Fax_Modem\nE:ID_USB_DRIVER=cdc_acm\n");
  const std::string byId = (roots.dev / "serial" / "by-id" / "usb-Test_Fax_Modem-if00").string();

  // Runs once cancelling and once accepting, to show the mapping is stored only on OK.
  for (bool ok : {false, true}) {
    TQuickSetupForm quick(nullptr, roots);
    // Button 2 is Com 3.
    quick.comPort()->button(2)->setChecked(true);
    PromptRecorder yes;
    okWhenDone();
    quick.FindModemButtonClick();
    ASSERT_EQ(yes.texts().size(), 1u);
    // Vendor and model come from the udev record with underscores shown as spaces; the \r splits
    // the question into two lines.
    EXPECT_TRUE(yes.texts()[0].startsWith("A modem answered on " + QString::fromStdString(
                                                                        (roots.dev / "ttyACM0").string()) +
                                          " (Test Fax Modem).\rUse it as Com 3?"))
        << yes.texts()[0].toStdString();
    // portDevice(3) points at the by-id link as soon as the question is answered, before OK, so
    // later checks in the same dialog reach the modem.
    EXPECT_EQ(portDevice(3), byId);  // the checks reach it at once
    if (ok) quick.accept();
    else quick.reject();
    const IniFile ini(home.path() / "QVX.INI");
    // Cancelling restores the missing3 mapping in both the file and the process; OK stores the
    // by-id path.
    EXPECT_EQ(ini.readString("Ports", "COM3", ""), ok ? byId : (home.path() / "missing3").string());
    EXPECT_EQ(portDevice(3), ok ? byId : (home.path() / "missing3").string());
  }
}

TEST_F(ModemWindowsTest, ClassTwoPointZeroOnlyIsRecommendedInBoldAndOffered) {
  ModemSim com1;
  // The simulator answers the class query with 2.0 only, so Class 1 and Class 2 read as not
  // supported.
  com1.setAnswer("AT+FCLASS=?", ModemReply{{"2.0"}});
  mapPorts({{1, com1.devicePath()}});
  auto port = MakeSetupPort(1);
  TQvxSendFax sender(port.get());
  TCheckFaxClassForm form(*port, sender, 1);
  PromptRecorder rec;
  form.CheckFaxClass();
  EXPECT_EQ(form.classLabel(0)->text(), "Class 1   : Not Supported");
  EXPECT_EQ(form.classLabel(1)->text(), "Class 2   : Not Supported");
  EXPECT_EQ(form.classLabel(2)->text(), "Class 2.0 : Supported");
  // Only the recommended class is shown in bold.
  EXPECT_TRUE(form.classLabel(2)->font().bold());
  EXPECT_FALSE(form.classLabel(0)->font().bold());
  // recommended is the label index, 2 for Class 2.0.
  EXPECT_EQ(form.result().recommended, 2);
  EXPECT_EQ(form.status()->text(),
            "Try using the recommended Fax Class (Class 2.0) or auto detect. If you experience problems, try another "
            "supported class.\n\n(note: US Robotics users should read the help section on troubleshooting)");
  EXPECT_EQ(form.windowTitle(), "Check Fax Class");
  // The check closes the port again and sends AT&F to the modem along the way.
  EXPECT_FALSE(port->Open());
  const std::vector<std::string> sent = com1.commands();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "AT&F"), sent.end());

  // From the wizard: the follow-up question sets the receiving class.
  TPreferences wizard(false, nullptr, std::vector<std::string>{});
  PromptRecorder yes;
  okWhenDone();
  // With the question accepted, the wizard puts the recommended class into the receiving choice,
  // id 3 matching FaxClassName(3).
  wizard.CheckFaxClassButtonClick();
  EXPECT_EQ(yes.texts(), std::vector<QString>{"Set fax class as Class 2.0 ?"});
  EXPECT_EQ(yes.seen.back().caption, "Fax Class");
  EXPECT_EQ(wizard.faxClassReceive()->checkedId(), 3);
  EXPECT_EQ(wizard.faxClass()->checkedId(), 1);  // the sending class stays
  // Nothing reaches the stored settings until the wizard finishes.
  EXPECT_EQ(QvxSettings().FaxClassReceive, 1);   // nothing stored before Finish
}

TEST_F(ModemWindowsTest, ClassCheckOnASilentDeviceStopsWhenTheUserSaysNo) {
  ModemSim com2;
  // A silent simulator never answers, which raises the question whether to go on.
  com2.setSilent(true);
  mapPorts({{2, com2.devicePath()}});
  auto port = MakeSetupPort(2);
  TQvxSendFax sender(port.get());
  TCheckFaxClassForm form(*port, sender, 2);
  // Answering no stops the analysis, so no class is known and none is recommended.
  PromptRecorder no([](const Prompt&) { return false; });
  form.CheckFaxClass();
  ASSERT_EQ(no.texts().size(), 1u);
  EXPECT_EQ(no.seen[0].caption, "NO MODEM RESPONSE");
  EXPECT_EQ(no.texts()[0],
            "The device on COM2 is not responding and may\rnot be a modem. Continue with Fax Class Analysis?");
  EXPECT_EQ(form.status()->text(), "No response from device on COM2. May not be a modem.");
  EXPECT_EQ(form.classLabel(2)->text(), "Class 2.0 : unknown");
  EXPECT_EQ(form.result().recommended, -1);
}

TEST_F(ModemWindowsTest, InitStringHelperPreselectsAndBuilds) {
  struct Case {
    const char* current;
    bool sending;
    int preselected;
    bool box;
    int choose;
    const char* result;
  } cases[] = {
      {"AT&H3&I2&R2S7=90S36=8", true, 3, false, 4, "AT&H3&I2&R2S7=90S36=8S33=34"},
      {"AT&F&C1&D2&K3S7=120", true, 0, true, 0, "AT&F&C1&D2&K3S7=120"},
      {"AT&H3&I2&R2S7=90S36=8", false, 3, false, 4, "AT&H3&I2&R2S7=65S36=8S33=34"},
  };
  // Choosing type 4 appends S33=34, the receiving case also turns S7=90 into S7=65, and choosing
  // the preselected type 0 returns the string unchanged.
  for (const Case& c : cases) {
    TModemInitStringHelperForm form(c.current, c.sending);
    EXPECT_EQ(form.modemType()->checkedId(), c.preselected) << c.current;
    EXPECT_EQ(form.checkAT7()->isChecked(), c.box) << c.current;
    // The box is shown only for the sending string.
    EXPECT_EQ(form.checkAT7()->isHidden(), !c.sending);
    form.modemType()->button(c.choose)->click();
    form.accept();
    EXPECT_EQ(form.resultString(), c.result) << c.current;
  }
  TModemInitStringHelperForm form("ATZ", true);
  // text() returns the raw caption, in which && stands for one shown ampersand.
  EXPECT_EQ(form.modemType()->button(5)->text(), "Cirrus Logic or AT&&T modem or Motorola SM56");
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A mouse press on the label alone checks the box.
  QApplication::sendEvent(form.checkAT7Label(), &press);  // the label toggles the box
  EXPECT_TRUE(form.checkAT7()->isChecked());
  form.leaveBlankButton()->click();
  // Leave Blank gives an empty string, and rejecting afterwards gives back the original ATZ.
  EXPECT_EQ(form.resultString(), "");
  form.reject();
  EXPECT_EQ(form.resultString(), "ATZ");
}

}  // namespace
}  // namespace qvx::test
