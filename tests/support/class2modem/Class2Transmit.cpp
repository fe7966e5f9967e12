// The transmitting side of the test modem: dialling, phase B as the calling
// station, page data from the DTE onto the line, the post-page exchange.
#include <cstring>

#include "class2modem/Class2Modem.h"

namespace qvx::test {

namespace {
constexpr std::uint8_t DLE = 0x10, ETX = 0x03, XON = 0x11;
constexpr int kT1Ms = 35000, kT4Ms = 3000;
// T.32 hang-up codes (Class 2 uses the same digits in decimal).
constexpr int kNoAnswerT1 = 11, kPhaseBTx = 20, kDcsNoResponse = 25, kTrainingFailed = 27;
constexpr int kPhaseCTx = 40, kDataUnderflow = 43, kNoMpsResponse = 52, kNoEopResponse = 54,
              kNoEomResponse = 56, kPinPip = 58;
}  // namespace

void Class2Modem::collectRemoteFrames(const std::vector<HdlcFrame>& frames) {
  for (const HdlcFrame& f : frames) {
    if (f.code() == fcf::CSI || f.code() == fcf::TSI) {
      const std::string id = decodeIdent(f.fif);
      if (reportFlag(2)) {
        if (f.code() == fcf::CSI) report("+FCSI:", "+FCI:", "\"" + id + "\"");
        else report("+FTSI:", "+FTI:", "\"" + id + "\"");
      }
    } else if (f.code() == fcf::DIS || f.code() == fcf::DTC) {
      remote_ = decodeDis(f.fif);
      haveDis_ = true;
    }
  }
}

void Class2Modem::fail(int code) {
  inner_.hangUp();
  endSession();
  lastHangup_ = code;
  report("+FHNG:", "+FHS:", hangupText(code));
  result("ERROR");
}

void Class2Modem::endSession() {
  if (connected_) inner_.hangUp();
  connected_ = caller_ = haveDis_ = afterCfr_ = awaitingFet_ = false;
  needTraining_ = true;
  rxNext_ = RxNext::None;
  rings_ = 0;
  innerCh_.discard();
}

void Class2Modem::dial(const std::string& number) {
  std::string digits;
  for (char c : number)
    if (c != ' ' && c != ';') digits.push_back(c);
  const std::string r = inner_.command("ATD" + digits, 120000);
  if (r != "CONNECT") {
    result(r.empty() ? "NO CARRIER" : r.c_str());
    return;
  }
  connected_ = caller_ = true;
  needTraining_ = true;
  report("+FCON", "+FCO", "");
  std::vector<HdlcFrame> frames;
  const InnerModem::Rx rx = inner_.receiveFrames(frames, kT1Ms, false);
  collectRemoteFrames(frames);
  if (rx != InnerModem::Rx::Frame || !haveDis_) return fail(kNoAnswerT1);
  if (reportFlag(1)) report("+FDIS:", "+FIS:", formatParams(remote_, c20()));
  result("OK");
}

void Class2Modem::trainAndSendDcs() {
  session_ = negotiate(fis_, remote_);
  for (int tries = 0;;) {
    const std::vector<HdlcFrame> out = {
        HdlcFrame{0x03, std::uint8_t(fcf::TSI | 1), encodeIdent(param("FLI"))},
        HdlcFrame{0x13, std::uint8_t(fcf::DCS | 1), encodeDcs(session_)}};
    if (!inner_.sendFrames(out)) throw SessionFailed{kPhaseBTx};
    inner_.silence(75);
    const Modulation& m = modulationFor(session_.br);
    if (!inner_.startTransmit(m.longCode)) throw SessionFailed{kPhaseBTx};
    const std::vector<std::uint8_t> zeros(size_t(bitRate(session_.br) * 3 / 16), 0);  // 1.5 s
    inner_.putData(zeros.data(), zeros.size());
    if (!inner_.endTransmit()) throw SessionFailed{kPhaseBTx};
    std::vector<HdlcFrame> frames;
    const InnerModem::Rx rx = inner_.receiveFrames(frames, kT4Ms);
    const std::uint8_t code = frames.empty() ? 0 : frames.back().code();
    if (rx == InnerModem::Rx::Frame && code == fcf::CFR) break;
    if (rx == InnerModem::Rx::Frame && code == fcf::FTT) {
      if (session_.br == 0) throw SessionFailed{kTrainingFailed};
      --session_.br;  // fall back and train again
      continue;
    }
    if (rx == InnerModem::Rx::Frame && code == fcf::DCN) throw SessionFailed{kPhaseBTx};
    if (++tries >= 3) throw SessionFailed{kDcsNoResponse};
  }
  needTraining_ = false;
  afterCfr_ = true;
  if (reportFlag(1)) report("+FDCS:", "+FCS:", formatParams(session_, c20()));
}

void Class2Modem::fdt() {
  if (!connected_ || !caller_ || awaitingFet_) {
    result("ERROR");
    return;
  }
  try {
    if (!haveDis_) {  // after EOM the remote offers its capabilities again
      std::vector<HdlcFrame> frames;
      if (inner_.receiveFrames(frames, kT1Ms) != InnerModem::Rx::Frame) throw SessionFailed{kPhaseBTx};
      collectRemoteFrames(frames);
      if (!haveDis_) throw SessionFailed{kPhaseBTx};
    }
    if (needTraining_) trainAndSendDcs();
    result("CONNECT");
    if (!c20()) dteCh_.write(XON);  // Class 2: the modem is ready for data
    if (afterCfr_) inner_.silence(75);
    afterCfr_ = false;
    const Modulation& m = modulationFor(session_.br);
    if (!inner_.startTransmit(m.shortCode)) throw SessionFailed{kPhaseCTx};
    forceResend_ = resendLeft_ > 0;
    if (forceResend_) --resendLeft_;
    const bool hangup = options_.hangupAfterPages >= 0 && pagesOnLine_ >= options_.hangupAfterPages;
    const char end = relayPageData(hangup);
    {
      std::lock_guard lock(logMutex_);
      pageEnds_.push_back(end);
    }
    if (hangup) throw SessionFailed{kPhaseCTx};
    if (!inner_.endTransmit()) throw SessionFailed{kPhaseCTx};
    ++pagesOnLine_;
    switch (end) {
      case ETX:
        awaitingFet_ = true;
        result("OK");
        return;
      case ',': return postPage(Ppm::MPS);
      case ';': return postPage(Ppm::EOM);
      default: return postPage(Ppm::EOP);
    }
  } catch (const SessionFailed& f) {
    fail(f.code);
  }
}

void Class2Modem::fet(Ppm ppm) {
  try {
    postPage(ppm);
  } catch (const SessionFailed& f) {
    fail(f.code);
  }
}

// Copies the DTE's page data to the line until the DTE ends the page; returns
// the character after the closing DLE (ETX, or the Class 2.0 page-end
// characters "," ";" ".").
char Class2Modem::relayPageData(bool hangupMidPage) {
  const bool reverse = (std::stoi(param("FBO"), nullptr, 16) & 1) != 0;
  std::vector<std::uint8_t> block;
  long count = 0;
  bool lineUp = true;
  auto flush = [&] {
    if (lineUp && !block.empty()) inner_.putData(block.data(), block.size());
    block.clear();
  };
  for (;;) {
    int c = dteCh_.getByte(30000);
    if (c < 0) throw SessionFailed{kDataUnderflow};
    if (c == DLE) {
      c = dteCh_.getByte(5000);
      if (c < 0) throw SessionFailed{kDataUnderflow};
      if (c != DLE) {
        if (c == ETX || (c20() && (c == ',' || c == ';' || c == '.'))) {
          flush();
          return char(c);
        }
        continue;  // other DLE pairs carry no data
      }
    }
    std::uint8_t b = std::uint8_t(c);
    if (reverse) b = reverseBits(b);
    ++count;
    block.push_back(b);
    if (block.size() >= 256) flush();
    if (hangupMidPage && lineUp && count >= 4096) {
      // Drop the call in the middle of the page; the rest of the data goes nowhere.
      flush();
      inner_.endTransmit(10000);
      inner_.hangUp();
      lineUp = false;
    }
  }
}

void Class2Modem::postPage(Ppm ppm) {
  // A page whose status is forced to 2 is followed by MPS on the line, so the
  // far end stays for the page sent again.
  const bool forced = forceResend_;
  forceResend_ = false;
  if (forced && ppm == Ppm::EOP) ppm = Ppm::MPS;
  const std::uint8_t code = ppm == Ppm::MPS ? fcf::MPS : ppm == Ppm::EOM ? fcf::EOM : fcf::EOP;
  int ppr = 0;
  for (int tries = 0; tries < 3 && ppr == 0; ++tries) {
    if (!inner_.sendFrames({HdlcFrame{0x13, std::uint8_t(code | 1), {}}}))
      throw SessionFailed{ppm == Ppm::MPS ? kNoMpsResponse : ppm == Ppm::EOM ? kNoEomResponse : kNoEopResponse};
    std::vector<HdlcFrame> frames;
    if (inner_.receiveFrames(frames, kT4Ms) != InnerModem::Rx::Frame) continue;
    switch (frames.back().code()) {
      case fcf::MCF: ppr = 1; break;
      case fcf::RTN: ppr = 2; break;
      case fcf::RTP: ppr = 3; break;
      case fcf::PIN: ppr = 4; break;
      case fcf::PIP: ppr = 5; break;
      default: break;  // CRP or an unexpected frame: send the message again
    }
  }
  if (ppr == 0)
    throw SessionFailed{ppm == Ppm::MPS ? kNoMpsResponse : ppm == Ppm::EOM ? kNoEomResponse : kNoEopResponse};
  if (forced && ppr == 1) {
    report("+FPTS:", "+FPS:", "2");
    result("OK");
    return;
  }
  if (ppr == 1 || ppr == 3) pagesSent_.fetch_add(1);
  report("+FPTS:", "+FPS:", std::to_string(ppr));
  if (ppr >= 4) throw SessionFailed{kPinPip};
  if (ppr != 1) needTraining_ = true;  // RTN and RTP: retrain before the next page
  if (ppm == Ppm::EOP && ppr != 2) {
    inner_.sendFrames({HdlcFrame{0x13, std::uint8_t(fcf::DCN | 1), {}}});
    inner_.hangUp();
    endSession();
    lastHangup_ = 0;
    report("+FHNG:", "+FHS:", hangupText(0));
  } else if (ppm == Ppm::EOM && ppr != 2) {
    haveDis_ = false;  // phase B again: the remote sends its DIS anew
    needTraining_ = true;
    std::vector<HdlcFrame> frames;
    if (inner_.receiveFrames(frames, kT1Ms) == InnerModem::Rx::Frame) collectRemoteFrames(frames);
    if (haveDis_ && reportFlag(1)) report("+FDIS:", "+FIS:", formatParams(remote_, c20()));
  }
  result("OK");
}

}  // namespace qvx::test
