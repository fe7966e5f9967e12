#pragma once
// Help context numbers, one page of the help window each.
namespace qvx {

inline constexpr int kHelpContents = 1009;         // getting started
inline constexpr int kHelpFaq = 911;               // frequently asked questions
inline constexpr int kHelpTroubleshooting = 10000; // modem and fax problem solver
inline constexpr int kHelpSupport = 1025;          // technical support
inline constexpr int kHelpLogCleanup = 21071;      // fax log cleanup utility
inline constexpr int kHelpFaxViewer = 1021;        // the fax viewer window
inline constexpr int kHelpPreferences = 1022;      // preferences wizard: introduction
inline constexpr int kHelpPrefsModem = 3501;       // preferences: modem and port
inline constexpr int kHelpPrefsSending = 3502;     // preferences: sending faxes
inline constexpr int kHelpPrefsReceiving = 3503;   // preferences: receiving faxes
inline constexpr int kHelpFindModem = 3504;        // finding the modem's port
inline constexpr int kHelpCheckFaxClass = 3505;    // checking the fax classes
inline constexpr int kHelpInitStrings = 3506;      // init string helper
inline constexpr int kHelpQuickSetup = 3507;       // quick setup on the first start

}  // namespace qvx
