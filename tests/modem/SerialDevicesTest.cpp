// Serial device discovery over a made-up /dev, /sys and udev database.
#include <gtest/gtest.h>

#include "modem/SerialDevices.h"
#include "support/TempHome.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

class SerialDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    roots.dev = home.path() / "dev";
    roots.sys = home.path() / "sys";
    roots.udevData = home.path() / "udev";
    for (const fs::path& p : {roots.dev / "serial" / "by-id", roots.udevData}) fs::create_directories(p);
  }
  // A tty in /sys/class/tty (linked to a device folder, as the kernel does)
  // and, when `node`, its /dev node.
  fs::path tty(const std::string& name, const std::string& majorMinor, bool node = true) {
    const fs::path devDir = home.path() / "sys" / "devices" / name;
    fs::create_directories(devDir / "tty" / name);
    fs::create_directories(roots.sys / "class" / "tty");
    const fs::path classDir = roots.sys / "class" / "tty" / name;
    fs::create_directory_symlink(devDir / "tty" / name, classDir);
    fs::create_directory_symlink(devDir, classDir / "device");
    writeFile(classDir / "dev", majorMinor + "\n");
    if (node) writeFile(roots.dev / name, "");
    return devDir;
  }
  TempHome home;
  TSystemRoots roots;
};

TEST_F(SerialDevicesTest, FindsUartsAndUsbModemsWithTheirNames) {
  // ttyS0: a UART with its driver; ttyS1: no UART there; ttyS2: no /dev node.
  const fs::path s0 = tty("ttyS0", "4:64");
  writeFile(roots.sys / "class" / "tty" / "ttyS0" / "type", "4\n");
  fs::create_directories(home.path() / "sys" / "drivers" / "serial8250");
  fs::create_directory_symlink(home.path() / "sys" / "drivers" / "serial8250", s0 / "driver");
  tty("ttyS1", "4:65");
  writeFile(roots.sys / "class" / "tty" / "ttyS1" / "type", "0\n");
  tty("ttyS2", "4:66", false);
  writeFile(roots.sys / "class" / "tty" / "ttyS2" / "type", "4\n");
  tty("tty1", "4:1");  // a console, never a modem
  // ttyUSB0: udev knows it, with its by-id link.
  tty("ttyUSB0", "188:0");
  writeFile(roots.udevData / "c188:0",
            "S:serial/by-id/usb-Prolific_USB_Modem-if00-port0\nE:ID_VENDOR=Prolific_Technology\n"
            "E:ID_VENDOR_FROM_DATABASE=Prolific Technology, Inc.\nE:ID_MODEL=USB_Modem\nE:ID_USB_DRIVER=pl2303\n");
  // ttyACM0: no udev database; the USB device above it names itself.
  const fs::path acm = tty("ttyACM0", "166:0");
  writeFile(acm / "manufacturer", "U.S. Robotics\n");
  writeFile(acm / "product", "USB Modem\n");
  fs::create_symlink("../../ttyACM0", roots.dev / "serial" / "by-id" / "usb-U.S._Robotics_USB_Modem-if00");

  const std::vector<TSerialDevice> found = FindSerialDevices(roots);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].device, (roots.dev / "ttyS0").string());
  EXPECT_EQ(found[0].driver, "serial8250");
  EXPECT_EQ(found[0].byId, "");
  EXPECT_EQ(found[0].stableName(), found[0].device);
  EXPECT_EQ(found[0].description(), found[0].device);

  EXPECT_EQ(found[1].name, "ttyUSB0");
  EXPECT_EQ(found[1].vendor, "Prolific Technology, Inc.");
  EXPECT_EQ(found[1].model, "USB Modem");
  EXPECT_EQ(found[1].driver, "pl2303");
  EXPECT_EQ(found[1].byId, (roots.dev / "serial/by-id/usb-Prolific_USB_Modem-if00-port0").string());

  EXPECT_EQ(found[2].name, "ttyACM0");
  EXPECT_EQ(found[2].product(), "U.S. Robotics USB Modem");
  EXPECT_EQ(found[2].stableName(), (roots.dev / "serial/by-id/usb-U.S._Robotics_USB_Modem-if00").string());
  EXPECT_EQ(found[2].description(), (roots.dev / "ttyACM0").string() + " (U.S. Robotics USB Modem)");
}

TEST_F(SerialDevicesTest, NoSerialPortsGivesAnEmptyList) {
  EXPECT_TRUE(FindSerialDevices(roots).empty());
  EXPECT_TRUE(FindSerialDevices({home.path() / "none", home.path() / "none", home.path() / "none"}).empty());
}

}  // namespace
}  // namespace qvx::test
