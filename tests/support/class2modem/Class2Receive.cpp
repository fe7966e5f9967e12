// The receiving side of the test modem: answering, phase B as the called
// station with the training check, page data from the line to the DTE, the
// post-page exchange.
#include "class2modem/Class2Modem.h"

namespace qvx::test {

namespace {
constexpr std::uint8_t DLE = 0x10, ETX = 0x03, DC2 = 0x12, XON = 0x11;
constexpr int kT2Ms = 7000, kT4Ms = 3000;
// T.32 hang-up codes (Class 2 uses the same digits in decimal).
constexpr int kRingNoHandshake = 1, kPhaseBRx = 70, kNoPage = 73, kPhaseCRx = 90, kPhaseDRx = 100;
}  // namespace

void Class2Modem::answer() {
  if (param("FCR") == "0") {  // not set up to receive
    result("ERROR");
    return;
  }
  if (inner_.command("ATA", 10000) != "CONNECT") {
    fail(kRingNoHandshake);
    return;
  }
  connected_ = true;
  caller_ = false;
  report("+FCON", "+FCO", "");
  try {
    receivePhaseB(true, true);
  } catch (const SessionFailed& f) {
    fail(f.code);
    return;
  }
  // The first page follows CFR at once: listen for it while the DTE sends
  // its AT+FDR.
  inner_.startReceive(modulationFor(session_.br).shortCode);
  rxNext_ = RxNext::FirstPage;
  result("OK");
}

// Phase B as the called station: CSI and DIS out (when sendDis), TSI and DCS
// in, then the training check and CFR or FTT. Right after ATA (answering)
// the inner modem is already sending frames; later (after EOM, RTN or a
// silent caller) the frames need a new transmission.
void Class2Modem::receivePhaseB(bool sendDis, bool answering) {
  for (int tries = 0;; ++tries) {
    if (tries >= 3) throw SessionFailed{kPhaseBRx};
    if (sendDis) {
      const std::vector<HdlcFrame> out = {HdlcFrame{0x03, fcf::CSI, encodeIdent(param("FLI"))},
                                          HdlcFrame{0x13, fcf::DIS, encodeDis(fcc_)}};
      if (!answering) inner_.silence(75);
      if (!inner_.sendFrames(out, !answering)) throw SessionFailed{kPhaseBRx};
    }
    answering = false;
    std::vector<HdlcFrame> frames;
    const InnerModem::Rx rx = inner_.receiveFrames(frames, sendDis ? kT4Ms : kT2Ms);
    if (rx != InnerModem::Rx::Frame) {
      sendDis = true;  // nothing heard: offer the capabilities again
      continue;
    }
    if (frames.back().code() == fcf::DCN) throw SessionFailed{kPhaseBRx};
    if (frames.back().code() != fcf::DCS) continue;
    for (const HdlcFrame& f : frames)
      if (f.code() == fcf::TSI && reportFlag(2)) report("+FTSI:", "+FTI:", "\"" + decodeIdent(f.fif) + "\"");
    session_ = decodeDcs(frames.back().fif);
    if (reportFlag(0)) report("+FDCS:", "+FCS:", formatParams(session_, c20()));
    // The training check: about 1.5 s of zeros; good when under 10 % of the
    // bytes are not zero.
    inner_.startReceive(modulationFor(session_.br).longCode);
    long total = 0, nonZero = 0;
    if (inner_.waitReceiveConnect(5000)) {
      for (;;) {
        const int b = inner_.receiveByte(3000);
        if (b < 0) break;
        ++total;
        if (b != 0) ++nonZero;
      }
      inner_.readLine(2000);  // NO CARRIER
    }
    const bool good = total >= bitRate(session_.br) / 16 && nonZero * 10 < total;
    inner_.silence(75);
    if (!inner_.sendFrames({HdlcFrame{0x13, good ? fcf::CFR : fcf::FTT, {}}})) throw SessionFailed{kPhaseBRx};
    if (good) return;
    sendDis = false;  // the caller answers FTT with a new DCS
    tries = -1;
  }
}

void Class2Modem::fdr() {
  if (!connected_ || caller_ || rxNext_ == RxNext::None) {
    result("ERROR");
    return;
  }
  try {
    if (rxNext_ == RxNext::AfterPage) {
      // Answer the post-page message with the page status the DTE left.
      const int ppr = std::stoi(param("FPS"));
      const std::uint8_t response = ppr == 2 ? fcf::RTN : ppr == 3 ? fcf::RTP : fcf::MCF;
      inner_.silence(75);
      if (!inner_.sendFrames({HdlcFrame{0x13, response, {}}})) throw SessionFailed{kPhaseDRx};
      param("FPS") = "1";
      if (rxPpm_ == Ppm::EOP && response != fcf::RTN) {
        HdlcFrame dcn;
        inner_.receiveFrame(dcn, kT4Ms);
        inner_.hangUp();
        endSession();
        lastHangup_ = 0;
        report("+FHNG:", "+FHS:", hangupText(0));
        result("OK");
        return;
      }
      if (rxPpm_ == Ppm::EOM && response != fcf::RTN) receivePhaseB(true);
      else if (response != fcf::MCF) receivePhaseB(false);
      inner_.startReceive(modulationFor(session_.br).shortCode);
    }
    receivePage();
    receivePostPage();
  } catch (const SessionFailed& f) {
    fail(f.code);
  }
}

// Waits for the page carrier, then passes its data to the DTE once the DTE
// has released it with DC2.
void Class2Modem::receivePage() {
  if (!inner_.waitReceiveConnect(kT2Ms)) throw SessionFailed{kNoPage};
  result("CONNECT");
  for (;;) {
    const int c = dteCh_.getByte(10000);
    if (c < 0) throw SessionFailed{kPhaseCRx};
    if (c == DC2 || c == XON) break;
  }
  // Class 2 modems deliver the data with each byte's bits in the other order.
  const bool reverse = ((std::stoi(param("FBO"), nullptr, 16) & 1) != 0) != !c20();
  const bool hangup = options_.hangupAfterPages >= 0 && pagesOnLine_ >= options_.hangupAfterPages;
  std::string out;
  long count = 0;
  for (;;) {
    const int b = inner_.receiveByte(5000);
    if (b == -2) break;
    if (b < 0) {  // the carrier vanished without an end
      dteCh_.write(out);
      dteCh_.write(std::string{char(DLE), char(ETX)});
      throw SessionFailed{kPhaseCRx};
    }
    std::uint8_t v = std::uint8_t(b);
    if (reverse) v = reverseBits(v);
    if (v == DLE) out.push_back(char(DLE));
    out.push_back(char(v));
    if (out.size() >= 512) {
      dteCh_.write(out);
      out.clear();
    }
    if (hangup && ++count >= 4096) {
      // Drop the call in the middle of the page.
      dteCh_.write(out);
      dteCh_.write(std::string{char(DLE), char(ETX)});
      inner_.abortReceive();
      throw SessionFailed{kPhaseCRx};
    }
  }
  out.push_back(char(DLE));
  out.push_back(char(ETX));
  dteCh_.write(out);
  inner_.readLine(2000);  // NO CARRIER
  ++pagesOnLine_;
}

void Class2Modem::receivePostPage() {
  std::vector<HdlcFrame> frames;
  if (inner_.receiveFrames(frames, kT2Ms) != InnerModem::Rx::Frame) throw SessionFailed{kPhaseDRx};
  const std::uint8_t code = frames.back().code();
  if (code == fcf::MPS) rxPpm_ = Ppm::MPS;
  else if (code == fcf::EOM) rxPpm_ = Ppm::EOM;
  else if (code == fcf::EOP) rxPpm_ = Ppm::EOP;
  else throw SessionFailed{kPhaseDRx};
  int ppr = 1;
  if (resendLeft_ > 0) {
    --resendLeft_;
    ppr = 2;
  } else {
    pagesReceived_.fetch_add(1);
  }
  param("FPS") = std::to_string(ppr);
  rxNext_ = RxNext::AfterPage;
  report("+FPTS:", "+FPS:", std::to_string(ppr));
  report("+FET:", "+FET:", rxPpm_ == Ppm::MPS ? "0" : rxPpm_ == Ppm::EOM ? "1" : "2");
  result("OK");
}

}  // namespace qvx::test
