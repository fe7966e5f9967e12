#pragma once
// The preferences wizard's controls as plain values: filled from the
// settings copy when the wizard opens and copied back when it finishes.
// The window only moves these values in and out of its widgets.
#include <optional>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace qvx {

inline constexpr const char* kDefaultPrinter = "Default Windows Printer";

struct TPreferenceFields {
  // Modem and Communications Port
  int ComPort = -1;  // radio item, -1 none
  bool SM56 = false;
  int ToneOrPulse = 0;
  std::string ResetString, ResetAfterString;
  // Sending
  int FaxClass = 1;
  int TransferRate = 3;  // position in the rate table
  std::string ModemInit;
  std::string Name, FaxNumber;
  bool UseECM = false;
  std::string DialPrefix, DialSuffix;
  std::string DialAttempts, RetryWait;  // the edits' texts
  bool RenegotiateBetween = false, BlindDial = false, IgnoreBusy = false;
  // Receiving
  int FaxClassReceive = 1;
  int TransferRateReceive = 3;
  std::string ModemInitReceive;
  int AnswerOnRing = 0;  // radio item: ring 1 is item 0
  bool ReceiveAtStartup = false, UseECMReceive = false;
  std::string WaveFile;
  bool PrintOnReceipt = false;
  std::string Printer;  // the printer list's selected item
  bool DisableNotification = false;
  // Advanced
  bool ImposeWait = false, AltHeaderFont = false, AltNamingReceive = false;
  bool LargerSendBuffer = false, LargerReceiveBuffer = false;
};

// The printer list: "Default Windows Printer" first, then the installed
// printers.
std::vector<std::string> PrinterItems(const std::vector<std::string>& installed);
// The item shown for a stored printer: itself when listed, else the first.
std::string PrinterChoice(const std::string& stored, const std::vector<std::string>& items);

TPreferenceFields PreferenceFieldsFromSettings(const TQvxSettings& settings,
                                               const std::vector<std::string>& printerItems);

// A field whose text cannot be stored.
struct TFieldError {
  enum Field { DialAttempts, RetryWait } field;
  std::string message;
};

// Copies the fields back into the settings in the wizard's order. The number
// edits (whole numbers, blanks around them allowed, "0x" for hexadecimal)
// are checked first: when one is not a whole number nothing at all is
// changed and the error says which. Sets the serial polling switch from SM56.
std::optional<TFieldError> ApplyPreferenceFields(const TPreferenceFields& fields,
                                                 TQvxSettings& settings);

}  // namespace qvx
