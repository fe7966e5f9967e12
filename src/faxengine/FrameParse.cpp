/*
 * Reads one frame from the modem's last response into the session and says what the caller must
 * do. For a valid frame the final flag and code are stored, and the code then selects the update:
 * the remote identifier, its capabilities or parameters, or the CFR flag. The reply timer restarts
 * on every call, whether the frame is valid or not.
 */
#include "faxengine/FrameParse.h"

#include "faxengine/EngineCore.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/PageData.h"
#include "faxengine/T30Frames.h"

namespace qvx {

FrameOutcome ParseReceivedFrame(TFaxSession& s) {
  TFaxCommon& c = s.common;
  TFaxModemData& m = s.modem;
  const ReceivedFrame f = splitFrame(m.response);
  FrameOutcome out;
  if (f.valid) {
    m.finalFrame = f.final;
    m.lastFrameCode = f.fcf;
    const auto* fif = reinterpret_cast<const std::uint8_t*>(f.fif.data());
    switch (f.code()) {
      case fcfCSI:
      case fcfTSI:
        c.remoteId = identifierFromField(f.fif);
        c.progress = fpGotRemoteID;
        m.forceStatus = true;
        break;
      case fcfFTT:
      case fcfRTN: out.retrain = true; break;
      case fcfDIS:
        decodeDIS(m.params, fif, f.fif.size(), pageFine(s), pageWide(s));
        // A DIS without the fine or wide support the current page needs fails the fax, and
        // progress does not advance.
        if (!remoteTakesPage(s)) {
          out.result = ecFaxIncompatible;
        } else {
          c.progress = fpSessionParams;
          m.forceStatus = true;
        }
        break;
      case fcfDCS:
        decodeDCS(m.params, fif, f.fif.size());
        c.progress = fpSessionParams;
        m.forceStatus = true;
        break;
      case fcfCFR: m.cfrReceived = true; break;
      case fcfDCN: out.result = ecCancelRequested; break;
      default: break;
    }
  }
  RestartReply(s);
  return out;
}

}  // namespace qvx
