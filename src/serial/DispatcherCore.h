#pragma once
// Internal state of a TQvxDispatcher, shared by Dispatcher.cpp (the public
// operations), DispatcherThread.cpp (the thread: device I/O and trigger
// dispatch) and DispatchLog.cpp. Everything below `m` is guarded by it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "serial/ByteRing.h"
#include "serial/Dispatcher.h"

namespace qvx {

constexpr std::uint8_t kXon = 17;
constexpr std::uint8_t kXoff = 19;
constexpr int kMaxTriggers = 100;
constexpr int kDataSlots = 10;
constexpr std::size_t kMaxLogEntries = 100000;

struct Trigger {
  enum Kind { Length, Timer, Status } kind;
  int handle = 0;
  std::size_t length = 0;  // length trigger
  bool newData = false;    // input arrived since it last fired
  bool active = false;     // timer and status triggers
  std::int64_t dueMs = 0;  // timer
  TStatusTrigger status = stModem;
  std::size_t value = 0;   // status
  unsigned modemBase = 0;  // modem lines when a stModem trigger was armed
};

struct PendingEvent {
  unsigned msg;
  int handle;
  unsigned low;  // low 16 bits of lParam
};

struct TQvxDispatcher::Impl {
  Impl(int fd, std::string device, const TPortConfig& config, const ::termios& saved);

  // --- fixed after construction
  int fd;
  bool hasModemLines;  // false on a pseudo-terminal
  std::string device;
  ::termios saved;
  int handle = 0;
  int wakeFd = -1;
  std::int64_t openedMs;
  std::thread thread;
  std::thread::id threadId;

  // --- lock-free flags and slots
  std::atomic<bool> stop{false};
  std::atomic<bool> eventBusy{false};
  std::atomic<bool> logging{false};
  std::atomic<bool> deviceOk{true};
  std::array<std::atomic<void*>, kDataSlots> slots{};

  // --- guarded by m
  mutable std::mutex m;
  std::condition_variable inputArrived;  // new input, or the device was lost
  std::condition_variable outputDrained;
  std::condition_variable deliveryDone;
  bool delivering = false;  // a handler call is in progress
  TPortConfig config;
  ByteRing in;
  ByteRing out;
  std::vector<Trigger> triggers;
  std::vector<TTriggerHandler> handlers;
  // flow control
  TSWFlowOptions swFlow = swfNone;
  std::size_t swFull = 0, swResume = 0;
  bool xoffSent = false;      // we asked the peer to stop
  bool xoffReceived = false;  // the peer asked us to stop
  std::optional<std::uint8_t> flowByte;  // XON or XOFF to send before any data
  unsigned hwFlow = 0;
  std::size_t hwFull = 0, hwResume = 0;
  bool readerPaused = false;  // hardware flow: input above the flow-off level
  std::deque<TDispatchEntry> log;
  TDispatcherCounters counters;

  // --- helpers (callers hold m unless noted)
  void wake();  // any thread, no lock needed
  std::size_t levelOr(std::size_t level, int percent) const;
  void noteInput(std::size_t added);
  void noteConsumed();
  unsigned modemLines() const;  // no lock needed
  bool setModemLine(int bit, bool on);  // no lock needed; false on a real error
  void addEntry(TDispatchType type, std::int64_t value, std::string_view text);
  Trigger* findTrigger(int handle);
  int newTriggerHandle() const;
  std::size_t kernelOutQueue() const;  // bytes written but not yet sent
  bool outputHeld() const;  // XOFF received, or DSR required and off

  // --- the thread (DispatcherThread.cpp)
  void run();
  void serviceDevice(short revents, bool timedOut);  // with m held
  void readInput();
  void writeOutput();
  std::optional<PendingEvent> nextEvent(std::int64_t now);
  void dispatchEvents();
  int pollTimeoutMs(std::int64_t now) const;
  short pollEvents() const;
};

}  // namespace qvx
