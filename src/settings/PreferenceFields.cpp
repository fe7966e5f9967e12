/*
 * Converts between the settings copy and the wizard's control values. PreferenceFieldsFromSettings
 * turns stored numbers into radio items, rate positions and edit texts, and picks the printer from
 * a list built by PrinterItems. ApplyPreferenceFields validates the two numeric edits first, then
 * copies every field back, mapping radio items and rate positions to stored values. A radio group
 * with nothing selected leaves its stored value alone.
 */
#include "settings/PreferenceFields.h"

#include <algorithm>

#include "common/ProcessSwitches.h"
#include "settings/FaxClassNames.h"
#include "settings/IniFile.h"

namespace qvx {

std::vector<std::string> PrinterItems(const std::vector<std::string>& installed) {
  // The default printer always comes first, even when an installed printer has the same name.
  std::vector<std::string> items{kDefaultPrinter};
  items.insert(items.end(), installed.begin(), installed.end());
  return items;
}

std::string PrinterChoice(const std::string& stored, const std::vector<std::string>& items) {
  if (std::find(items.begin(), items.end(), stored) != items.end()) return stored;
  // A stored printer that is no longer installed shows as the first item, which is the default
  // printer for a list from PrinterItems.
  return items.empty() ? kDefaultPrinter : items.front();
}

namespace {
// A radio item for a value, or -1 when the value has no item.
int radioItem(int value, int count) { return value >= 0 && value < count ? value : -1; }
// The value of a radio item; a group without a selection keeps the value.
int fromRadio(int item, int kept) { return item >= 0 ? item : kept; }
}  // namespace

TPreferenceFields PreferenceFieldsFromSettings(const TQvxSettings& s,
                                               const std::vector<std::string>& printerItems) {
  TPreferenceFields f;
  // Stored ports 0..5 map straight to items; any other value, such as the default -1, leaves no
  // port selected.
  f.ComPort = radioItem(s.ComPort, 6);
  f.SM56 = s.UseMotorolaSM56Fix;
  f.ToneOrPulse = radioItem(s.ToneOrPulse, 2);
  f.ResetString = s.ResetString;
  f.ResetAfterString = s.AfterString;
  f.FaxClass = radioItem(s.FaxClass, 4);
  // A rate outside the table shows as position 3, so saving without a change stores 9600.
  f.TransferRate = PositionFromRate(s.MaximumBPS);
  f.ModemInit = s.InitString;
  f.Name = s.UserName;
  f.FaxNumber = s.Fax;
  f.UseECM = s.ECM;
  f.DialPrefix = s.DialPrefix;
  f.DialSuffix = s.DialSuffix;
  // The counts become edit text and go back through parseIniInteger when applied.
  f.DialAttempts = std::to_string(s.DialAttempts);
  f.RetryWait = std::to_string(s.RetryWait);
  f.RenegotiateBetween = s.RenegotiateBetween;
  f.BlindDial = s.BlindDial;
  f.IgnoreBusy = s.IgnoreBusy;
  f.FaxClassReceive = radioItem(s.FaxClassReceive, 4);
  f.TransferRateReceive = PositionFromRate(s.MaximumBPSReceive);
  f.ModemInitReceive = s.InitStringReceive;
  // Rings are stored from 1 but items start at 0: 1 ring is item 0, 8 rings item 7, and 0 or 9
  // rings leave no item.
  f.AnswerOnRing = radioItem(s.AnswerOnRing - 1, 8);
  f.ReceiveAtStartup = s.AtStartup;
  f.UseECMReceive = s.ECMReceive;
  f.WaveFile = s.Wav;
  f.PrintOnReceipt = s.PrintOnReceipt;
  // The printer list must be the same one the window shows, or the choice may not match an item.
  f.Printer = PrinterChoice(s.PrintOnReceiptPrinter, printerItems);
  f.DisableNotification = s.DisableReceivingFaxesNotification;
  f.ImposeWait = s.ImposeWaitBeforePrinting;
  f.AltHeaderFont = s.UseAlternateHeaderFont;
  f.AltNamingReceive = s.GlobalUseAlternateNamingRec;
  f.LargerSendBuffer = s.GlobalLargerSendBuffer;
  f.LargerReceiveBuffer = s.GlobalLargerReceiveBuffer;
  return f;
}

std::optional<TFieldError> ApplyPreferenceFields(const TPreferenceFields& f, TQvxSettings& s) {
  // Both numbers are checked before anything is copied, so a bad one leaves
  // the settings as they were.
  const std::optional<int> attempts = parseIniInteger(f.DialAttempts);
  // DialAttempts is checked first, so when both edits are bad the error names DialAttempts.
  if (!attempts)
    return TFieldError{TFieldError::DialAttempts,
                       "'" + f.DialAttempts + "' is not a valid number of dial attempts. Please enter a whole number."};
  const std::optional<int> wait = parseIniInteger(f.RetryWait);
  if (!wait)
    return TFieldError{TFieldError::RetryWait,
                       "'" + f.RetryWait + "' is not a valid number of seconds between dial attempts. "
                       "Please enter a whole number."};

  s.Wav = f.WaveFile;
  s.Fax = f.FaxNumber;
  s.UserName = f.Name;
  s.DialPrefix = f.DialPrefix;
  s.DialSuffix = f.DialSuffix;
  s.InitString = f.ModemInit;
  s.DialAttempts = *attempts;
  s.RetryWait = *wait;
  // Item -1 (no selection) keeps the stored port instead of storing -1.
  s.ComPort = fromRadio(f.ComPort, s.ComPort);
  s.FaxClass = fromRadio(f.FaxClass, s.FaxClass);
  s.AtStartup = f.ReceiveAtStartup;
  // Item 2 stores 3 rings; with no item the stored ring count stays.
  s.AnswerOnRing = f.AnswerOnRing >= 0 ? f.AnswerOnRing + 1 : s.AnswerOnRing;
  s.BlindDial = f.BlindDial;
  s.IgnoreBusy = f.IgnoreBusy;
  s.ToneOrPulse = fromRadio(f.ToneOrPulse, s.ToneOrPulse);
  // A position outside 0..5 stores 9600.
  s.MaximumBPS = RateFromPosition(f.TransferRate);
  s.ResetString = f.ResetString;
  s.AfterString = f.ResetAfterString;
  s.RenegotiateBetween = f.RenegotiateBetween;
  s.ECMReceive = f.UseECMReceive;
  s.ECM = f.UseECM;
  s.InitStringReceive = f.ModemInitReceive;
  s.FaxClassReceive = fromRadio(f.FaxClassReceive, s.FaxClassReceive);
  s.MaximumBPSReceive = RateFromPosition(f.TransferRateReceive);
  s.PrintOnReceipt = f.PrintOnReceipt;
  // The list's text is stored as it is, the "Default Windows Printer" item included.
  s.PrintOnReceiptPrinter = f.Printer;
  s.DisableReceivingFaxesNotification = f.DisableNotification;
  s.ImposeWaitBeforePrinting = f.ImposeWait;
  s.UseMotorolaSM56Fix = f.SM56;
  // The process switch changes at once, before any save to the file.
  SerialPollingSwitch = f.SM56;
  s.UseAlternateHeaderFont = f.AltHeaderFont;
  s.GlobalUseAlternateNamingRec = f.AltNamingReceive;
  s.GlobalLargerSendBuffer = f.LargerSendBuffer;
  s.GlobalLargerReceiveBuffer = f.LargerReceiveBuffer;
  return std::nullopt;
}

}  // namespace qvx
