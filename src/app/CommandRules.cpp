/*
 * Pure functions decide which main-window commands are enabled and which ones receive mode
 * refuses. They read nothing beyond their arguments.
 */
#include "app/CommandRules.h"

namespace qvx {

TButtonStates ComputeButtonStates(int page, bool outgoingHasRecords, bool receivedHasRecords,
                                  bool receiveModeOn) {
  const bool onOutgoing = page == kOutgoingPage;
  // For example, on the received page with outgoing records but no received ones: New is off, Send
  // is on, and Edit, Delete and View are off.
  const bool currentHasRecords = onOutgoing ? outgoingHasRecords : receivedHasRecords;
  TButtonStates s;
  s.newFax = onOutgoing;
  s.cloneFax = onOutgoing && outgoingHasRecords;
  s.sendFax = outgoingHasRecords;
  s.receive = !receiveModeOn;
  s.editFax = currentHasRecords;
  s.deleteFax = currentHasRecords;
  s.viewPrint = currentHasRecords;
  s.outgoingGrid = outgoingHasRecords;
  s.receivedGrid = receivedHasRecords;
  return s;
}

TGuard ReceiveModeGuard(TMainCommand command, int page, bool receiveModeOn) {
  if (!receiveModeOn) return TGuard::None;
  switch (command) {
    case TMainCommand::SendFax:
      return TGuard::RefusedSend;
    case TMainCommand::DeleteFax:
      // Deleting is refused only on the received page and stays allowed on the outgoing page.
      return page == kReceivedPage ? TGuard::Refused : TGuard::None;
    case TMainCommand::ReceiveFaxes:
    case TMainCommand::ViewPrint:
    case TMainCommand::ViewPrintOutgoing:
    case TMainCommand::Exit:
    case TMainCommand::ConfigurationInfo:
      return TGuard::None;
    default:
      return TGuard::Refused;
  }
}

}  // namespace qvx
