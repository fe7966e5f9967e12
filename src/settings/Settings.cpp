/*
 * Reads and writes the main set of QVX.INI keys through one table that pairs each section and key
 * with a TQvxSettings member. The member pointer types are held in a variant and dispatched with
 * std::visit, so strings, integers and booleans use the matching IniFile call. LoadSettings fills
 * the process-wide copy, sets the process switches and applies the [Ports] mapping. SaveSettings
 * writes the copy back into the file as it was read, so keys the program does not know are kept.
 */
#include "settings/Settings.h"

#include <cctype>
#include <map>
#include <optional>
#include <variant>

#include "common/PortDevices.h"
#include "common/ProcessSwitches.h"
#include "common/ProgramDirectory.h"

namespace qvx {
namespace {

using StringField = std::string TQvxSettings::*;
using IntField = int TQvxSettings::*;
using BoolField = bool TQvxSettings::*;
using Field = std::variant<StringField, IntField, BoolField>;

// One row of the table: where a key lives and which member it fills.
struct Key {
  const char* section;
  const char* key;
  Field field;
  // Receive keys whose default is the value just read for a send key.
  std::optional<Field> defaultFrom = std::nullopt;
};

// The main set in reading order.
const Key kMainSet[] = {
    {"Receive", "Wav", &TQvxSettings::Wav},
    {"Receive", "AtStartup", &TQvxSettings::AtStartup},
    {"Receive", "AnswerOnRing", &TQvxSettings::AnswerOnRing},
    {"Dialing", "BlindDial", &TQvxSettings::BlindDial},
    {"Dialing", "IgnoreBusy", &TQvxSettings::IgnoreBusy},
    {"User", "Fax", &TQvxSettings::Fax},
    {"User", "Name", &TQvxSettings::UserName},
    {"Dialing", "DialPrefix", &TQvxSettings::DialPrefix},
    {"Dialing", "DialSuffix", &TQvxSettings::DialSuffix},
    {"Modem", "InitString", &TQvxSettings::InitString},
    {"Dialing", "DialAttempts", &TQvxSettings::DialAttempts},
    {"Dialing", "RetryWait", &TQvxSettings::RetryWait},
    {"Modem", "ComPort", &TQvxSettings::ComPort},
    {"Modem", "FaxClass", &TQvxSettings::FaxClass},
    {"Dialing", "ToneOrPulse", &TQvxSettings::ToneOrPulse},
    {"Dialing", "Timeout", &TQvxSettings::Timeout},
    {"Modem", "MaximumBPS", &TQvxSettings::MaximumBPS},
    {"Modem", "RenegotiateBetween", &TQvxSettings::RenegotiateBetween},
    {"Resetting", "String", &TQvxSettings::ResetString},
    {"Resetting", "AfterString", &TQvxSettings::AfterString},
    {"Dialing", "ECM", &TQvxSettings::ECM},
    {"Receive", "ECMReceive", &TQvxSettings::ECMReceive, &TQvxSettings::ECM},
    {"Modem", "InitStringReceive", &TQvxSettings::InitStringReceive, &TQvxSettings::InitString},
    {"Modem", "FaxClassReceive", &TQvxSettings::FaxClassReceive, &TQvxSettings::FaxClass},
    {"Modem", "MaximumBPSReceive", &TQvxSettings::MaximumBPSReceive, &TQvxSettings::MaximumBPS},
    {"Receive", "PrintOnReceipt", &TQvxSettings::PrintOnReceipt},
    {"Receive", "PrintOnReceiptPrinter", &TQvxSettings::PrintOnReceiptPrinter},
    {"Default Font", "Name", &TQvxSettings::FontName},
    {"Default Font", "Size", &TQvxSettings::FontSize},
    {"Default Font", "Bold", &TQvxSettings::FontBold},
    {"Default Font", "Italic", &TQvxSettings::FontItalic},
    {"Default Font", "Underline", &TQvxSettings::FontUnderline},
    {"Hints", "On", &TQvxSettings::HintsOn},
    {"User", "PrefixDisable", &TQvxSettings::PrefixDisable},
    {"User", "SuffixDisable", &TQvxSettings::SuffixDisable},
    {"Other", "ImposeWaitBeforePrinting", &TQvxSettings::ImposeWaitBeforePrinting},
    {"Other", "UseMotorolaSM56Fix", &TQvxSettings::UseMotorolaSM56Fix},
    {"Receive", "DisableReceivingFaxesNotification", &TQvxSettings::DisableReceivingFaxesNotification},
    {"Other", "UseAlternateHeaderFont", &TQvxSettings::UseAlternateHeaderFont},
    {"Other", "GlobalUseAlternateNamingRec", &TQvxSettings::GlobalUseAlternateNamingRec},
    {"Other", "GlobalLargerSendBuffer", &TQvxSettings::GlobalLargerSendBuffer},
    {"Other", "GlobalLargerReceiveBuffer", &TQvxSettings::GlobalLargerReceiveBuffer},
};

// An overload set built from lambdas, so each variant alternative gets its own branch.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};
template <class... F>
Visitor(F...) -> Visitor<F...>;

}  // namespace

TQvxSettings readSettings(const IniFile& ini) {
  TQvxSettings s;
  for (const Key& k : kMainSet) {
    // The receive value starts as the send value just read: with MaximumBPS=14400 and no
    // MaximumBPSReceive, both end up 14400. This only works because each send key comes earlier in
    // kMainSet.
    if (k.defaultFrom) {  // copy the send value in as this key's default
      std::visit([&](auto to) {
        using T = decltype(to);
        // std::get with the field's own type needs defaultFrom to hold the same kind of member; a
        // mismatch throws std::bad_variant_access.
        s.*to = s.*std::get<T>(*k.defaultFrom);
      }, k.field);
    }
    // The member's current value is the default, so a missing or unparsable key keeps its
    // initialiser or inherited value.
    std::visit(Visitor{
                   [&](StringField f) { s.*f = ini.readString(k.section, k.key, s.*f); },
                   [&](IntField f) { s.*f = ini.readInteger(k.section, k.key, s.*f); },
                   [&](BoolField f) { s.*f = ini.readBool(k.section, k.key, s.*f); },
               },
               k.field);
  }
  return s;
}

void writeSettings(const TQvxSettings& s, IniFile& ini) {
  for (const Key& k : kMainSet) {
    std::visit(Visitor{
                   [&](StringField f) { ini.writeString(k.section, k.key, s.*f); },
                   [&](IntField f) { ini.writeInteger(k.section, k.key, s.*f); },
                   [&](BoolField f) { ini.writeBool(k.section, k.key, s.*f); },
               },
               k.field);
  }
  // Written last, so a new [Version] section goes at the end of the file.
  ini.writeString("Version", "Version", kVersionText);
}

TQvxSettings& QvxSettings() {
  // A function-local static, built on first use and shared by every caller.
  static TQvxSettings settings;
  return settings;
}

std::filesystem::path settingsFilePath() { return programDirectory() / "QVX.INI"; }

namespace {
// [Ports] COMn=device entries of the settings file.
std::map<int, std::string> readPortDevices(const IniFile& ini) {
  std::map<int, std::string> devices;
  for (const std::string& key : ini.keys("Ports")) {
    // Needs at least one character after "COM"; a bare "COM" key is skipped.
    if (key.size() < 4) continue;
    std::string prefix = key.substr(0, 3);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The text after the first three characters must parse as an integer, so "com03" gives 3 and
    // "COM0x2" gives 2.
    auto n = parseIniInteger(key.substr(3));
    // Port 0, negative numbers and non-COM prefixes are skipped; duplicate numbers keep the last
    // key.
    if (prefix == "COM" && n && *n > 0) devices[*n] = ini.readString("Ports", key, "");
  }
  return devices;
}
}  // namespace

void LoadSettings() {
  IniFile ini(settingsFilePath());
  // Replaces the whole copy, so unsaved changes in memory are lost.
  QvxSettings() = readSettings(ini);
  SerialPollingSwitch = QvxSettings().UseMotorolaSM56Fix;
  PrintWaitSwitch = QvxSettings().ImposeWaitBeforePrinting;
  setPortDevices(readPortDevices(ini));
}

void SavePortDevice(int portNumber, const std::string& device) {
  // The file is read again before the write, so its other sections and keys are kept.
  IniFile ini(settingsFilePath());
  ini.writeString("Ports", "COM" + std::to_string(portNumber), device);
  ini.save();
  std::map<int, std::string> devices = portDevices();
  devices[portNumber] = device;
  // The mapping is applied whether or not save succeeded.
  setPortDevices(std::move(devices));
}

// Replaces the whole mapping with what the file now holds.
void ReloadPortDevices() { setPortDevices(readPortDevices(IniFile(settingsFilePath()))); }

void SaveSettings() {
  // Starts from the file on disk rather than from an empty file, so unknown sections survive.
  IniFile ini(settingsFilePath());
  writeSettings(QvxSettings(), ini);
  ini.save();  // a settings file that cannot be written is not reported
  // Only the serial polling switch is refreshed; the print wait switch keeps its value.
  SerialPollingSwitch = QvxSettings().UseMotorolaSM56Fix;
}

}  // namespace qvx
