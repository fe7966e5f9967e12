#pragma once
// What the main window enables and refuses, as plain functions of its state:
// the enabling rules of SetButtons and the receive-mode guard.
namespace qvx {

inline constexpr int kOutgoingPage = 0;
inline constexpr int kReceivedPage = 1;

inline constexpr const char* kReceiveModeGuardText =
    "You are in Fax Receive mode. This operation cannot be done\rwhile in Fax Receive mode. "
    "Click the Stop button to end\rFax Receive mode";
inline constexpr const char* kReceiveModeSendText =
    "You are in Fax Receive mode. You cannot send\rwhile in Fax Receive mode. Click the Stop "
    "button to end\rFax Receive mode";

// Enabled state of the record commands after SetButtons.
struct TButtonStates {
  bool newFax = false;     // New button, "&New Fax"
  bool cloneFax = false;   // "Clone Fax"
  bool sendFax = false;    // Send button, "Send Fax"
  bool receive = false;    // "Receive Faxes"
  bool editFax = false;    // Edit button, "&Edit Fax"
  bool deleteFax = false;  // Delete button, "Delete Fax"
  bool viewPrint = false;  // View and Print buttons, "View/Print Fax"
  bool outgoingGrid = false;
  bool receivedGrid = false;
  bool operator==(const TButtonStates&) const = default;
};

TButtonStates ComputeButtonStates(int page, bool outgoingHasRecords, bool receivedHasRecords,
                                  bool receiveModeOn);

// The main window's commands (EditFax edits a received fax's notes,
// EditOutgoingFax opens the fax editor; both sit behind Edit; ViewPrint
// views and prints received faxes, ViewPrintOutgoing outgoing ones).
enum class TMainCommand {
  NewFax, EditFax, EditOutgoingFax, CloneFax, DeleteFax, LogCleanup, SendFax, ReceiveFaxes,
  ViewPrint, ViewPrintOutgoing, CoverSheets, PhoneBook, RebuildIndexes, Preferences, Exit, VisitWebsite,
  ConfigurationInfo,
};

enum class TGuard { None, Refused, RefusedSend };

// Whether a command is refused while receive mode is on, and with which text.
TGuard ReceiveModeGuard(TMainCommand command, int page, bool receiveModeOn);

}  // namespace qvx
