/*
 * Runs a Hayes modem on the master side of a pseudo-terminal, driven by one background thread. The
 * thread polls the master for input and an eventfd for wakeups. Received bytes pass through
 * onBytes, which echoes them and collects lines. handleLine then takes a reply from the hook, an
 * exact answer, a '*' prefix answer, or else plain OK. Output moves from scheduled (delayed
 * replies) into outQueue, where byte dropping applies, and writePending writes what the line rate
 * allows. One mutex guards every setting and all state. Setters wake the thread so the next poll
 * uses the new timeout, and the condition variable lets tests wait for commands and bytes.
 */
#include "modemsim/ModemSim.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include "pty/PseudoTerminal.h"

namespace qvx::test {

namespace {
using Clock = std::chrono::steady_clock;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* verboseText(ModemResult r) {
  switch (r) {
    case ModemResult::Ok: return "OK";
    case ModemResult::Connect: return "CONNECT";
    case ModemResult::Ring: return "RING";
    case ModemResult::NoCarrier: return "NO CARRIER";
    case ModemResult::Error: return "ERROR";
    case ModemResult::None: break;
  }
  return "";
}
}  // namespace

struct ModemSim::Impl {
  PseudoTerminal pty;  // its slave side stays open, so the line never hangs up between opens
  int master = -1;
  // eventfd that wake() writes to, so the thread returns from poll early.
  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> stop{false};

  mutable std::mutex m;
  mutable std::condition_variable changed;
  // settings
  bool echo = true, verbose = true, quiet = false, silent = false, keepLog = true;
  std::chrono::milliseconds delay{0};
  int dropEvery = 0;
  int lineRate = 0;
  std::map<std::string, ModemReply> answers;
  CommandHook hook;
  RawHandler raw;
  // state
  std::string line;
  std::string log;
  std::size_t receivedCount = 0;
  std::vector<std::string> commands;
  std::deque<std::pair<Clock::time_point, std::string>> scheduled;  // delayed replies
  std::string outQueue;
  std::size_t sentCount = 0;
  // Counts every byte offered across all calls. With dropEvery 3, the 3rd, 6th, 9th byte and so on
  // are lost even when they belong to separate replies.
  std::uint64_t dropCounter = 0;
  Clock::time_point rateStart = Clock::now();
  std::size_t rateBytes = 0;

  void wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(wakeFd, &one, sizeof one);
  }

  // Bytes on their way out; every dropEvery-th one is lost.
  void appendOut(std::string_view bytes) {
    // The rate window restarts whenever the queue drains, so idle time does not build up budget
    // for a later burst.
    if (outQueue.empty()) {
      rateStart = Clock::now();
      rateBytes = 0;
    }
    for (char c : bytes)
      if (dropEvery <= 0 || ++dropCounter % dropEvery != 0) outQueue += c;
  }

  // Queues bytes for sending now, or (delayed) after the reply delay.
  void queue(const std::string& bytes, bool delayed) {
    // A delayed reply waits behind earlier scheduled ones even when the delay is now zero, so it
    // cannot overtake them. Undelayed bytes go straight out.
    if (delayed && (delay.count() > 0 || !scheduled.empty()))
      scheduled.emplace_back(Clock::now() + delay, bytes);
    else
      appendOut(bytes);
  }

  std::string resultText(ModemResult r) const {
    if (r == ModemResult::None || quiet) return {};
    // The numeric form is the code followed by CR, for example "3\r" for NoCarrier. Quiet mode
    // sends no result at all.
    return verbose ? std::string("\r\n") + verboseText(r) + "\r\n" : std::to_string(static_cast<int>(r)) + "\r";
  }

  std::string replyText(const ModemReply& reply) const {
    std::string text;
    // Verbose mode frames each information line with CRLF on both sides; numeric mode adds only a
    // trailing CRLF.
    for (const std::string& l : reply.lines) text += verbose ? "\r\n" + l + "\r\n" : l + "\r\n";
    return text + resultText(reply.result);
  }

  // Applies E, V, Q, Z and &F of a command line; extended (+) commands and
  // dialling end the scan.
  void applyBuiltins(const std::string& body) {
    std::size_t i = 0;
    auto number = [&]() {
      int value = 0;
      while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) value = value * 10 + (body[i++] - '0');
      return value;
    };
    while (i < body.size()) {
      char c = body[i];
      // The rest of the line belongs to the extended command or the dial string, so nothing after
      // '+' or 'D' is read.
      if (c == '+' || c == 'D') return;
      // Two-character commands and their number are skipped; only &F changes any setting.
      if (c == '&' || c == '\\' || c == '%') {
        char cmd = i + 1 < body.size() ? body[i + 1] : 0;
        i += 2;
        number();
        if (c == '&' && cmd == 'F') echo = verbose = true, quiet = false;
      } else if (c == 'S') {
        ++i;
        number();
        if (i < body.size() && body[i] == '=') ++i, number();
        else if (i < body.size() && body[i] == '?') ++i;
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        ++i;
        int n = number();
        // A letter with no digits reads as 0, so "ATE" turns echo off; "ATE0V0" turns both echo
        // and verbose off.
        if (c == 'E') echo = n != 0;
        if (c == 'V') verbose = n != 0;
        if (c == 'Q') quiet = n != 0;
        if (c == 'Z') echo = verbose = true, quiet = false;
      } else {
        ++i;
      }
    }
  }

  void handleLine(const std::string& text) {
    // The line is logged before the silent check, so a silent modem still records commands.
    commands.push_back(text);
    changed.notify_all();
    if (silent) return;
    std::string cmd = upper(text);
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    // Lines that do not start with AT are recorded but get no reply at all.
    if (cmd.size() < 2 || cmd.compare(0, 2, "AT") != 0) return;  // not a command: ignored
    std::optional<ModemReply> reply;
    if (hook) reply = hook(cmd);
    if (!reply) {
      // An exact key wins. Otherwise the first '*' key in map order whose prefix matches is used.
      // Because '*' sorts before letters, "ATD*" comes before "ATDT*" and wins for "ATDT5".
      if (auto it = answers.find(cmd); it != answers.end()) reply = it->second;
      for (const auto& [key, value] : answers)
        if (!reply && !key.empty() && key.back() == '*' && cmd.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0)
          reply = value;
    }
    // Built-ins apply only to an OK or default reply, so a scripted ERROR leaves E/V/Q unchanged.
    // They apply before the reply is formatted, so "ATV0" is answered as "0\r".
    if (!reply || reply->result == ModemResult::Ok) applyBuiltins(cmd.substr(2));
    if (!reply) reply = ModemReply{};
    queue(replyText(*reply), true);
  }

  void onBytes(const std::uint8_t* bytes, std::size_t n) {
    std::unique_lock lock(m);
    receivedCount += n;
    if (keepLog) log.append(reinterpret_cast<const char*>(bytes), n);
    if (raw) {
      // The handler is copied and the lock released while it runs, so it can call the setters,
      // which take the same mutex. Bytes in raw mode are still counted and logged, but not echoed
      // or parsed.
      RawHandler handler = raw;
      lock.unlock();
      handler(bytes, n);
      lock.lock();
      changed.notify_all();
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      char c = static_cast<char>(bytes[i]);
      // Echo goes out at once, per byte, ahead of any delayed reply.
      if (echo && !silent) appendOut(std::string_view(&c, 1));
      if (c == '\r') {
        std::string text = line;
        line.clear();
        // A bare CR is ignored, LF is ignored, and backspace or DEL removes one character.
        // Characters past 256 are dropped from the line but still echoed.
        if (!text.empty()) handleLine(text);
      } else if (c == '\n') {
      } else if (c == 8 || c == 127) {
        if (!line.empty()) line.pop_back();
      } else if (line.size() < 256) {
        line += c;
      }
    }
    changed.notify_all();
  }

  // How many bytes the line rate allows now.
  std::size_t rateAllowance(Clock::time_point now) {
    if (lineRate <= 0) return SIZE_MAX;
    auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(now - rateStart).count();
    // Budget uses 10 bits per byte, plus one so the first byte leaves at once. At 2400 bps after
    // 50 ms, 50000*2400/10/1000000 = 12, plus 1 = 13 bytes in total since rateStart.
    std::size_t budget = static_cast<std::size_t>(elapsedUs * lineRate / 10 / 1000000) + 1;
    return budget > rateBytes ? budget - rateBytes : 0;
  }

  void writePending() {
    auto now = Clock::now();
    // Due replies move over in order through appendOut, so byte dropping applies to them too.
    while (!scheduled.empty() && scheduled.front().first <= now) {
      appendOut(scheduled.front().second);
      scheduled.pop_front();
    }
    std::size_t allowed = std::min(outQueue.size(), rateAllowance(now));
    if (allowed == 0) return;
    ssize_t n = write(master, outQueue.data(), allowed);
    if (n <= 0) return;  // full: poll says when to go on
    outQueue.erase(0, static_cast<std::size_t>(n));
    sentCount += static_cast<std::size_t>(n);
    rateBytes += static_cast<std::size_t>(n);
    changed.notify_all();
  }

  int timeoutMs() {
    auto now = Clock::now();
    std::int64_t t = 50;
    if (!scheduled.empty())
      t = std::min<std::int64_t>(t, std::chrono::duration_cast<std::chrono::milliseconds>(scheduled.front().first - now).count());
    if (lineRate > 0 && !outQueue.empty()) t = std::min<std::int64_t>(t, 5);
    return static_cast<int>(std::max<std::int64_t>(t, 0));
  }

  void run() {
    std::uint8_t buf[8192];
    while (!stop) {
      pollfd fds[2] = {{master, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      int timeout;
      {
        std::lock_guard lock(m);
        // POLLOUT is asked for only when bytes may go now; otherwise the timeout paces output
        // without a busy loop.
        if (!outQueue.empty() && rateAllowance(Clock::now()) > 0) fds[0].events |= POLLOUT;
        timeout = timeoutMs();
      }
      // EINTR goes around the loop again; any other poll error ends the thread.
      if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        std::uint64_t v;
        // Reading the eventfd resets its counter, so it does not keep waking poll.
        [[maybe_unused]] ssize_t r = read(wakeFd, &v, sizeof v);
      }
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) onBytes(buf, static_cast<std::size_t>(n));
      }
      std::lock_guard lock(m);
      // Runs after every wakeup, including timeouts, so delayed and paced output advances without
      // new input.
      writePending();
    }
  }
};

ModemSim::ModemSim() : d_(std::make_unique<Impl>()) {
  d_->master = d_->pty.masterFd();
  device_ = d_->pty.devicePath();
  d_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The thread starts last, after master and wakeFd are set, because run() uses both.
  d_->thread = std::thread([impl = d_.get()] { impl->run(); });
}

ModemSim::~ModemSim() {
  // Setting stop and then waking the thread ends poll at once. The join comes before closing
  // wakeFd, which the thread still polls.
  d_->stop = true;
  d_->wake();
  d_->thread.join();
  close(d_->wakeFd);
}

// Makes each change under the lock, then wakes the thread after the lock is released.
#define SIM_SET(expr)          \
  {                            \
    std::lock_guard lock(d_->m); \
    expr;                      \
  }                            \
  d_->wake();

void ModemSim::setEcho(bool on) { SIM_SET(d_->echo = on) }
void ModemSim::setVerbose(bool on) { SIM_SET(d_->verbose = on) }
void ModemSim::setAnswer(const std::string& command, ModemReply reply) { SIM_SET(d_->answers[upper(command)] = std::move(reply)) }
void ModemSim::setCommandHook(CommandHook hook) { SIM_SET(d_->hook = std::move(hook)) }
void ModemSim::setSilent(bool on) { SIM_SET(d_->silent = on) }
void ModemSim::setReplyDelay(std::chrono::milliseconds delay) { SIM_SET(d_->delay = delay) }
void ModemSim::setDropEvery(int n) { SIM_SET(d_->dropEvery = n) }
void ModemSim::setLineRate(int bps) { SIM_SET(d_->lineRate = bps) }
void ModemSim::setRawHandler(RawHandler handler) { SIM_SET(d_->raw = std::move(handler)) }
void ModemSim::setKeepLog(bool on) { SIM_SET(d_->keepLog = on) }
// Sends at once, without the reply delay, but still subject to dropping and pacing.
void ModemSim::send(std::string_view bytes) { SIM_SET(d_->appendOut(bytes)) }
// RING goes out at once, not delayed; with quiet set it sends nothing.
void ModemSim::ring() { SIM_SET(d_->queue(d_->resultText(ModemResult::Ring), false)) }
// Clears received bytes, commands and the received count; sentCount is kept.
void ModemSim::clearLog() { SIM_SET(d_->log.clear(); d_->commands.clear(); d_->receivedCount = 0) }

#undef SIM_SET

bool ModemSim::echo() const {
  std::lock_guard lock(d_->m);
  return d_->echo;
}

bool ModemSim::verbose() const {
  std::lock_guard lock(d_->m);
  return d_->verbose;
}

std::vector<std::string> ModemSim::commands() const {
  std::lock_guard lock(d_->m);
  return d_->commands;
}

std::string ModemSim::received() const {
  std::lock_guard lock(d_->m);
  return d_->log;
}

// Returns false if the count is not reached within the timeout.
bool ModemSim::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(d_->m);
  return d_->changed.wait_for(lock, timeout, [&] { return d_->commands.size() >= count; });
}

bool ModemSim::waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(d_->m);
  return d_->changed.wait_for(lock, timeout, [&] { return d_->receivedCount >= bytes; });
}

std::size_t ModemSim::bytesSent() const {
  std::lock_guard lock(d_->m);
  return d_->sentCount;
}

// True only when both the immediate and the scheduled queue are empty.
bool ModemSim::outputIdle() const {
  std::lock_guard lock(d_->m);
  return d_->outQueue.empty() && d_->scheduled.empty();
}

}  // namespace qvx::test
