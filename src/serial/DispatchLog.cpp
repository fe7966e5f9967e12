// The dispatcher log: what the reader, writer and triggers did, and entries
// the port's users add (the fax engine traces its states here).
#include <cinttypes>
#include <cstdio>

#include "common/Ticks.h"
#include "serial/DispatcherCore.h"

namespace qvx {

namespace {
// Values outside the enum print as "?".
const char* typeName(TDispatchType type) {
  switch (type) {
    case dtDispatch: return "dispatch";
    case dtTrigger: return "trigger";
    case dtError: return "error";
    case dtFax: return "fax";
    case dtUser: return "user";
  }
  return "?";
}
}  // namespace

void TQvxDispatcher::Impl::addEntry(TDispatchType type, std::int64_t value, std::string_view text) {
  // The log is bounded at kMaxLogEntries: the oldest entry is dropped to make room. Callers hold
  // the mutex.
  if (log.size() >= kMaxLogEntries) log.pop_front();
  log.push_back({millisecondClock(), type, value, std::string(text)});
}

bool TQvxDispatcher::Logging() const { return d_->logging; }

void TQvxDispatcher::SetLogging(bool on) { d_->logging = on; }

void TQvxDispatcher::AddDispatchEntry(TDispatchType type, std::int64_t value, std::string_view text) {
  // The flag is checked before locking, so with logging off an entry costs no lock.
  if (!d_->logging) return;
  std::lock_guard lock(d_->m);
  d_->addEntry(type, value, text);
}

std::vector<TDispatchEntry> TQvxDispatcher::DispatchLog() const {
  std::lock_guard lock(d_->m);
  return {d_->log.begin(), d_->log.end()};
}

void TQvxDispatcher::ClearDispatchLog() {
  std::lock_guard lock(d_->m);
  d_->log.clear();
}

bool TQvxDispatcher::WriteDispatchLog(const std::filesystem::path& file) const {
  // The entries are copied under the lock first, so the file is written without holding the mutex.
  std::vector<TDispatchEntry> entries = DispatchLog();
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "Dispatcher log of %s\n", d_->device.c_str());
  // Times are seconds since the port opened: an entry 1500 ms after opening prints as 1.500.
  for (const TDispatchEntry& e : entries)
    std::fprintf(f, "%10.3f  %-8s %10" PRId64 "  %s\n", (e.TimeMs - d_->openedMs) / 1000.0, typeName(e.Type), e.Value,
                 e.Text.c_str());
  // fclose flushes the buffered lines, so a failed flush returns false.
  return std::fclose(f) == 0;
}

}  // namespace qvx
