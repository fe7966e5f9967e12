#pragma once
// A Class 1 frame the modem has delivered, read into the session: the
// remote's identifier, its capabilities (DIS) or the session parameters
// (DCS), a training confirmation (CFR). What the machine must do about the
// frame is returned: a DCN ends the call, FTT and RTN ask for a retrain, a
// DIS the page to send cannot go with fails the fax.
#include "faxengine/EngineRecords.h"

namespace qvx {

struct FrameOutcome {
  int result = 0;        // ecCancelRequested (DCN), ecFaxIncompatible (DIS), or 0
  bool retrain = false;  // FTT or RTN
};

// Parses the frame in the response and restarts the reply timer.
FrameOutcome ParseReceivedFrame(TFaxSession& s);

}  // namespace qvx
