#include "modem/SerialDevices.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace qvx {

namespace fs = std::filesystem;

namespace {

const char* const kKinds[] = {"ttyS", "ttyUSB", "ttyACM"};

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// udev's database entry of a character device: its "E:" properties and
// its "S:" links.
struct UdevEntry {
  std::map<std::string, std::string> properties;
  std::vector<std::string> links;
};

UdevEntry readUdev(const TSystemRoots& roots, const std::string& majorMinor) {
  UdevEntry entry;
  if (majorMinor.empty()) return entry;
  std::ifstream in(roots.udevData / ("c" + majorMinor));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("E:", 0) == 0) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) entry.properties[line.substr(2, eq - 2)] = line.substr(eq + 1);
    } else if (line.rfind("S:", 0) == 0) {
      entry.links.push_back(line.substr(2));
    }
  }
  return entry;
}

std::string property(const UdevEntry& e, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (auto it = e.properties.find(key); it != e.properties.end() && !it->second.empty()) {
      std::string v = it->second;
      std::replace(v.begin(), v.end(), '_', ' ');  // ID_VENDOR and ID_MODEL use '_' for blanks
      return v;
    }
  return {};
}

// A sysfs attribute of the device or one of its parents (a USB device keeps
// "manufacturer" and "product" a level or two above the tty).
std::string sysfsUp(const fs::path& device, const char* attribute) {
  std::error_code ec;
  fs::path dir = fs::canonical(device, ec);
  for (int up = 0; !ec && up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    const std::string v = firstLine(dir / attribute);
    if (!v.empty()) return v;
  }
  return {};
}

// The driver of the device or of a parent, past the serial core's generic
// "port" and "ctrl" devices of newer kernels.
std::string driverUp(const fs::path& device) {
  std::error_code ec;
  fs::path dir = fs::canonical(device, ec);
  for (int up = 0; !ec && up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    std::error_code none;
    const std::string name = fs::read_symlink(dir / "driver", none).filename().string();
    if (!none && name != "port" && name != "ctrl") return name;
  }
  return {};
}

// A ttyS port whose UART the kernel found (type 0 means no UART there).
bool hasUart(const fs::path& ttyDir) {
  const std::string type = firstLine(ttyDir / "type");
  return !type.empty() && type != "0";
}

// Sort key: kind, then number.
std::pair<int, long> order(const std::string& name) {
  for (int k = 2; k >= 0; --k)
    if (name.rfind(kKinds[k], 0) == 0) return {k, std::stol(name.substr(std::string(kKinds[k]).size()))};
  return {3, 0};
}

}  // namespace

std::string TSerialDevice::product() const {
  if (vendor.empty()) return model;
  if (model.empty()) return vendor;
  return vendor + " " + model;
}

std::string TSerialDevice::description() const {
  const std::string p = product();
  return p.empty() ? device : device + " (" + p + ")";
}

std::vector<TSerialDevice> FindSerialDevices(const TSystemRoots& roots) {
  static const std::regex kName("(ttyS|ttyUSB|ttyACM)[0-9]+");
  std::vector<TSerialDevice> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(roots.sys / "class" / "tty", ec)) {
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, kName)) continue;
    if (!fs::exists(roots.dev / name, ec)) continue;
    if (name.rfind("ttyS", 0) == 0 && !hasUart(entry.path())) continue;

    TSerialDevice d;
    d.name = name;
    d.device = (roots.dev / name).string();
    const UdevEntry udev = readUdev(roots, firstLine(entry.path() / "dev"));
    d.vendor = property(udev, {"ID_VENDOR_FROM_DATABASE", "ID_VENDOR"});
    d.model = property(udev, {"ID_MODEL_FROM_DATABASE", "ID_MODEL"});
    d.driver = property(udev, {"ID_USB_DRIVER"});
    if (d.vendor.empty()) d.vendor = sysfsUp(entry.path() / "device", "manufacturer");
    if (d.model.empty()) d.model = sysfsUp(entry.path() / "device", "product");
    if (d.driver.empty()) d.driver = driverUp(entry.path() / "device");
    for (const std::string& link : udev.links)
      if (link.rfind("serial/by-id/", 0) == 0) d.byId = (roots.dev / link).string();
    found.push_back(std::move(d));
  }

  // The stable names udev made, when its database did not say.
  for (const fs::directory_entry& link : fs::directory_iterator(roots.dev / "serial" / "by-id", ec)) {
    const fs::path target = fs::read_symlink(link.path(), ec);
    if (ec) continue;
    const fs::path resolved = (link.path().parent_path() / target).lexically_normal();
    for (TSerialDevice& d : found)
      if (d.byId.empty() && resolved == fs::path(d.device)) d.byId = link.path().string();
  }

  std::sort(found.begin(), found.end(),
            [](const TSerialDevice& a, const TSerialDevice& b) { return order(a.name) < order(b.name); });
  return found;
}

bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ea, eb;
  const fs::path ca = fs::canonical(a, ea), cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace qvx
