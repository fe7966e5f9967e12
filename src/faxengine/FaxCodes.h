#pragma once
// The codes the fax engine reports, with their texts: progress codes (what
// the session is doing), log codes (a fax started, finished, failed), error
// codes, and the request codes exchanged between engine and component.
#include <cstdint>
#include <string>

namespace qvx {

// Progress codes (`ProgressCode`).
enum FaxProgress : int {
  fpNone = 0,
  fpInitializing = 1,
  fpDialing = 2,
  fpBusyWait = 3,
  fpSendingPage = 4,
  fpSendingEOP = 5,
  fpPageError = 6,
  fpPageOK = 7,
  fpConnecting = 8,
  fpWaiting = 20,
  fpNoConnect = 21,
  fpAnswering = 22,
  fpIncomingFax = 23,
  fpGettingPage = 24,
  fpGettingEOP = 25,
  fpGettingEOD = 26,
  fpGettingHangup = 27,
  fpGotHangup = 28,
  fpSessionParams = 40,
  fpGotRemoteID = 41,
  fpUserAbort = 42,
  fpFinished = 43,
};

// The text of a progress code, "" for codes without one (at most 80 characters).
std::string ProgressText(int code);

// Log codes (`TFaxLogCode`).
enum TFaxLogCode : int {
  lfaxNone = 0,
  lfaxTransmitStart = 1,
  lfaxTransmitOk = 2,
  lfaxTransmitFail = 3,
  lfaxReceiveStart = 4,
  lfaxReceiveOk = 5,
  lfaxReceiveSkip = 6,
  lfaxReceiveFail = 7,
};

// Error codes the engine and the components report. File errors are negated
// I/O codes (common/ErrorTexts.h); -5001 (no trigger slots) and -3006 (output
// buffer too small) are the serial layer's codes (serial/SerialErrors.h).
enum FaxError : int {
  ecCancelRequested = -6005,
  ecTimeout = -6006,
  ecNoFilename = -6010,
  ecFileRejected = -6011,
  ecComPortNotAssigned = -1005,
  ecInternalWindowClass = -1006,
  ecNotCompatibleWinsock = -1009,
  ecNotApfFile = -8001,
  ecHeaderFontNotFound = -8052,
  ecHeaderFontTooLarge = -8055,
  ecFaxIncompatible = -8060,
  ecFaxBadModemResult = -8061,
  ecFaxTrainError = -8062,
  ecFaxInitError = -8063,
  ecFaxBusy = -8064,
  ecFaxVoiceCall = -8065,
  ecFaxDataCall = -8066,
  ecFaxNoDialTone = -8067,
  ecFaxNoCarrier = -8068,
  ecFaxSessionError = -8069,
  ecFaxPageError = -8070,
  ecFaxNoAnswer = -8074,
};

// The text of an engine or component error code, including the I/O codes;
// "" for a code without text.
std::string faxEngineErrorText(int code);

// Requests between the engine and its component.
enum FaxMessage : std::uint16_t {
  fmDataArrived = 0x7E01,
  fmCancel = 0x7EA0,
  fmNextFax = 0x7EA1,
  fmStatus = 0x7EA2,
  fmLog = 0x7EA3,
  fmFileName = 0x7EA4,
  fmAccept = 0x7EA5,
  fmError = 0x7EA6,
  fmFinish = 0x7EA7,
};

}  // namespace qvx
