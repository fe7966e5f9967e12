/*
 * Drives a Class 1 modem over a Channel with T.31 commands, turning HDLC frames into DLE-escaped
 * byte streams and back, and starting, feeding and ending data carriers. Every reply passes
 * through readLine, whose partial line persists in line_. command, receiveFrame and startReceive
 * clear it before writing, so stale text cannot join the reply. A reception runs startReceive,
 * then waitReceiveConnect, then receiveByte until it returns -2.
 */
#include "class2modem/InnerModem.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace qvx::test {

namespace {
constexpr std::uint8_t DLE = 0x10, ETX = 0x03;

bool isFinalResult(const std::string& l) {
  return l == "OK" || l == "CONNECT" || l == "ERROR" || l == "NO CARRIER" || l == "BUSY" || l == "NO ANSWER" ||
         l == "NO DIALTONE" || l == "+FCERROR";
}

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Carriage returns and line feeds both end a line, and blank lines are skipped. On time-out the
// partial text stays in line_ and the next call continues it.
std::string InnerModem::readLine(int timeoutMs) {
  const std::int64_t end = nowMs() + timeoutMs;
  for (;;) {
    const std::int64_t left = end - nowMs();
    const int c = ch_.getByte(int(left > 0 ? left : 0));
    if (c < 0) return "";
    if (c == '\r' || c == '\n') {
      if (!line_.empty()) {
        std::string l;
        l.swap(line_);
        if (trace_) std::fprintf(stderr, "  inner -> %s\n", l.c_str());
        return l;
      }
      continue;
    }
    line_.push_back(char(c));
  }
}

// Information lines are read past until a final result arrives; the deadline covers the whole
// exchange, not each line.
std::string InnerModem::command(const std::string& cmd, int timeoutMs) {
  line_.clear();
  if (trace_) std::fprintf(stderr, "  inner <- %s\n", cmd.c_str());
  ch_.write(cmd + "\r");
  const std::int64_t end = nowMs() + timeoutMs;
  for (;;) {
    const std::int64_t left = end - nowMs();
    if (left <= 0) return "";
    const std::string l = readLine(int(left));
    if (l.empty()) return "";
    if (isFinalResult(l)) return l;
  }
}

bool InnerModem::sendFrames(const std::vector<HdlcFrame>& frames, bool withCommand) {
  if (withCommand && command("AT+FTH=3") != "CONNECT") return false;
  for (size_t i = 0; i < frames.size(); ++i) {
    HdlcFrame f = frames[i];
    // The last frame gets control 0x13 and all others 0x03. After a non-final frame the code waits
    // for CONNECT, and after the final one for OK.
    f.control = i + 1 == frames.size() ? 0x13 : 0x03;
    std::string bytes;
    bytes.push_back(char(0xFF));
    bytes.push_back(char(f.control));
    bytes.push_back(char(f.fcf));
    for (std::uint8_t b : f.fif) {
      if (b == DLE) bytes.push_back(char(DLE));
      bytes.push_back(char(b));
    }
    bytes.push_back(char(DLE));
    bytes.push_back(char(ETX));
    ch_.write(bytes);
    const std::string want = f.final() ? "OK" : "CONNECT";
    for (;;) {
      const std::string l = readLine(10000);
      if (l == want) break;
      if (l.empty() || isFinalResult(l)) return false;
    }
  }
  return true;
}

InnerModem::Rx InnerModem::receiveFrame(HdlcFrame& frame, int timeoutMs, bool withCommand) {
  if (withCommand) {
    line_.clear();
    if (trace_) std::fprintf(stderr, "  inner <- AT+FRH=3\n");
    ch_.write("AT+FRH=3\r");
  }
  // Wait for the carrier (after ATD the modem has reported it already).
  const std::int64_t end = nowMs() + timeoutMs;
  // withCommand false skips this wait because the carrier has already been reported. A time-out
  // here aborts the pending reception before returning.
  while (withCommand) {
    const std::int64_t left = end - nowMs();
    if (left <= 0) {
      abortReceive();
      return Rx::Timeout;
    }
    const std::string l = readLine(int(left));
    if (l.empty()) {
      abortReceive();
      return Rx::Timeout;
    }
    if (l == "CONNECT") break;
    if (l == "NO CARRIER") return Rx::NoCarrier;
    if (l == "ERROR" || l == "+FCERROR") return Rx::BadFrame;
  }
  // The frame, DLE-escaped, up to DLE ETX.
  std::vector<std::uint8_t> bytes;
  for (;;) {
    int c = ch_.getByte(5000);
    if (c < 0) return Rx::Hangup;
    // DLE DLE stands for one DLE and DLE ETX ends the frame; DLE followed by any other byte, or by
    // a time-out, is dropped.
    if (c == DLE) {
      c = ch_.getByte(1000);
      if (c == ETX) break;
      if (c != DLE) continue;
    }
    bytes.push_back(std::uint8_t(c));
  }
  // The line end after CONNECT may still precede the address byte.
  while (!bytes.empty() && bytes.front() != 0xFF) bytes.erase(bytes.begin());
  const std::string result = readLine(5000);
  if (trace_) {
    std::fprintf(stderr, "  inner frame");
    for (std::uint8_t b : bytes) std::fprintf(stderr, " %02X", b);
    std::fprintf(stderr, " %s\n", result.c_str());
  }
  // Anything but OK after the frame counts as a bad frame unless it is NO CARRIER. A frame lacking
  // address, control and FCF also counts as bad.
  if (result != "OK" || bytes.size() < 3) return result == "NO CARRIER" ? Rx::NoCarrier : Rx::BadFrame;
  frame.control = bytes[1];
  frame.fcf = bytes[2];
  frame.fif.assign(bytes.begin() + 3, bytes.end());
  return Rx::Frame;
}

InnerModem::Rx InnerModem::receiveFrames(std::vector<HdlcFrame>& frames, int timeoutMs, bool withCommand) {
  frames.clear();
  for (;;) {
    HdlcFrame f;
    const Rx r = receiveFrame(f, timeoutMs, withCommand);
    // Only the first frame may skip AT+FRH=3, and every later frame sends its own command. Frames
    // received before a failure stay in frames.
    withCommand = true;
    if (r != Rx::Frame) return r;
    frames.push_back(f);
    if (f.final()) return Rx::Frame;
  }
}

bool InnerModem::startTransmit(const std::string& code) {
  for (;;) {
    const std::string r = command("AT+FTM=" + code, 10000);
    if (r == "CONNECT") return true;
    return false;
  }
}

void InnerModem::putData(const std::uint8_t* data, size_t n) {
  std::string bytes;
  bytes.reserve(n + n / 16 + 2);
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == DLE) bytes.push_back(char(DLE));
    bytes.push_back(char(data[i]));
  }
  ch_.write(bytes);
}

bool InnerModem::endTransmit(int timeoutMs) {
  const char end[2] = {char(DLE), char(ETX)};
  ch_.write(std::string_view(end, 2));
  const std::int64_t stop = nowMs() + timeoutMs;
  for (;;) {
    const std::int64_t left = stop - nowMs();
    if (left <= 0) return false;
    const std::string l = readLine(int(left));
    if (l == "OK") return true;
    // Lines that are not final results are skipped; any other final result or a time-out means
    // failure.
    if (l.empty() || isFinalResult(l)) return false;
  }
}

void InnerModem::startReceive(const std::string& code) {
  line_.clear();
  ch_.write("AT+FRM=" + code + "\r");
}

bool InnerModem::waitReceiveConnect(int timeoutMs) {
  const std::int64_t end = nowMs() + timeoutMs;
  for (;;) {
    const std::int64_t left = end - nowMs();
    if (left <= 0) break;
    const std::string l = readLine(int(left));
    if (l.empty()) break;
    if (l == "CONNECT") return true;
    // A final result other than CONNECT returns without abortReceive; only a time-out or an empty
    // line reaches it.
    if (isFinalResult(l)) return false;
  }
  abortReceive();
  return false;
}

int InnerModem::receiveByte(int timeoutMs) {
  int c = ch_.getByte(timeoutMs);
  if (c != DLE) return c;
  c = ch_.getByte(1000);
  if (c == ETX) return -2;
  // DLE followed by a byte other than DLE or ETX, or by a time-out, is skipped. Reading then
  // starts again with the full timeout.
  return c == DLE ? DLE : receiveByte(timeoutMs);
}

void InnerModem::abortReceive() {
  ch_.write("\r");
  const std::int64_t end = nowMs() + 3000;
  while (nowMs() < end) {
    const std::string l = readLine(int(end - nowMs()));
    if (l.empty() || isFinalResult(l)) break;
  }
  ch_.discard();
}

void InnerModem::silence(int ms) {
  // A wait with the modem idle; a real DCE's AT+FTS does the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InnerModem::hangUp() {
  // The result of ATH is ignored, and ch_.discard() runs whatever the modem answered.
  command("ATH", 3000);
  ch_.discard();
}

}  // namespace qvx::test
