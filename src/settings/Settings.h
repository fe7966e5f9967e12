#pragma once
// The in-memory copy of QVX.INI's main set of keys. One field per key, named
// by its key; where two sections use the same key name the field carries the
// section's word as well (UserName, FontName, ResetString, HintsOn ...).
// The member initialisers are the defaults of a missing key.
#include <string>

#include "common/Version.h"
#include "settings/IniFile.h"

namespace qvx {

struct TQvxSettings {
  std::string Wav;
  bool AtStartup = false;
  int AnswerOnRing = 1;
  bool BlindDial = false;
  bool IgnoreBusy = false;
  std::string Fax;
  std::string UserName;
  std::string DialPrefix;
  std::string DialSuffix;
  std::string InitString;
  int DialAttempts = 3;
  int RetryWait = 60;
  int ComPort = -1;
  int FaxClass = 1;
  int ToneOrPulse = 0;
  int Timeout = 60;
  int MaximumBPS = 9600;
  bool RenegotiateBetween = false;
  std::string ResetString;
  std::string AfterString;
  bool ECM = false;
  bool ECMReceive = false;
  std::string InitStringReceive;
  int FaxClassReceive = 1;
  int MaximumBPSReceive = 9600;
  bool PrintOnReceipt = false;
  std::string PrintOnReceiptPrinter = "Default Windows Printer";
  std::string FontName = "Arial";
  int FontSize = 10;
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool HintsOn = true;
  bool PrefixDisable = false;
  bool SuffixDisable = false;
  bool ImposeWaitBeforePrinting = false;
  bool UseMotorolaSM56Fix = false;
  bool DisableReceivingFaxesNotification = false;
  bool UseAlternateHeaderFont = false;
  bool GlobalUseAlternateNamingRec = false;
  bool GlobalLargerSendBuffer = false;
  bool GlobalLargerReceiveBuffer = false;
};

// Reads every key of the main set in the file's documented order; the
// receive keys default to the send keys' values just read.
TQvxSettings readSettings(const IniFile& ini);
// Writes every key of the main set and the Version key.
void writeSettings(const TQvxSettings& settings, IniFile& ini);

// The process-wide copy.
TQvxSettings& QvxSettings();
// Path of QVX.INI in the program directory.
std::filesystem::path settingsFilePath();
// Loads QVX.INI into the process-wide copy, then sets the serial polling and
// print wait switches and the [Ports] device mapping.
void LoadSettings();
// Writes the whole copy and the Version key into QVX.INI (keeping sections
// and keys it does not know), then sets the serial polling switch. A write
// failure is not reported.
void SaveSettings();

// Writes [Ports] COMn=device into QVX.INI and applies the mapping at once.
void SavePortDevice(int portNumber, const std::string& device);
// Applies the [Ports] section of QVX.INI again, dropping mappings that were
// applied but never saved.
void ReloadPortDevices();

}  // namespace qvx
