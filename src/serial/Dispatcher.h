#pragma once
// TQvxDispatcher: the I/O object of one open serial port. One thread per open
// port reads the device into the input buffer, drains the output buffer to
// the device, and calls the registered handlers when a trigger fires.
// Which call is safe from which thread: see README.md.
//
//   identity ........ Handle, FromHandle, data pointer slots
//   line ............ ChangeBaud, Baud, SetDTR, SetRTS, CarrierDetect, ModemStatus
//   output .......... PutChar, PutString, PutBlock, OutBuffUsed, OutBuffFree, FlushOutBuffer
//   input ........... CharReady, GetChar, PeekChar, GetBlock, InBuffUsed, FlushInBuffer
//   waiting ......... WaitForString, Yield
//   flow control .... SWFlowEnable, SWFlowDisable, HWFlowEnable, HWFlowDisable, FlowState
//   triggers ........ AddDataTriggerLen, AddTimerTrigger, AddStatusTrigger,
//                     SetTimerTrigger, SetStatusTrigger, RemoveTrigger
//   handlers ........ RegisterEventTriggerHandler, DeregisterEventTriggerHandler, SetEventBusy
//   log ............. Logging, AddDispatchEntry, DispatchLog, WriteDispatchLog
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

#include "serial/LineSettings.h"

namespace qvx {

// Messages a handler receives. A length trigger reports tmTriggerAvail.
enum TTriggerMessage : unsigned {
  tmTriggerAvail = 0x7E01,   // at least the trigger's length of input is waiting
  tmTriggerTimer = 0x7E03,   // a timer trigger elapsed
  tmTriggerStatus = 0x7E04,  // a status trigger's condition holds
};

// Kinds of status trigger and what their value means.
enum TStatusTrigger : int {
  stModem = 1,        // value: mask of TModemLine bits; fires when one of them changes
  stOutBuffFree = 2,  // fires when at least value bytes of the output buffer are free
  stOutBuffUsed = 3,  // fires when at most value bytes are queued for output
};

// Modem status lines as ModemStatus reports them (a pseudo-terminal has none).
enum TModemLine : unsigned {
  mlCTS = 0x10,
  mlDSR = 0x20,
  mlRI = 0x40,
  mlDCD = 0x80,
};

// A handler: (message, trigger handle in the low 16 bits of wParam,
// dispatcher handle in the upper 16 bits of lParam). For tmTriggerAvail the
// low 16 bits of lParam hold the bytes waiting (at most 0xFFFF).
using TTriggerHandler = void (*)(unsigned Msg, unsigned wParam, std::int32_t lParam);

enum TFlowState : int { fsOff, fsOn, fsInHold, fsOutHold, fsBothHold };

// Dispatcher log entries: the layer's own reads, writes and triggers, and
// entries added by users of the port (the fax engine adds dtFax entries).
enum TDispatchType : int { dtDispatch, dtTrigger, dtError, dtFax, dtUser };

struct TDispatchEntry {
  std::int64_t TimeMs;  // millisecond clock
  TDispatchType Type;
  std::int64_t Value;   // bytes, a trigger handle, an output count ...
  std::string Text;
};

// Counters of the reader and writer (benchmarks and tests read them).
struct TDispatcherCounters {
  std::uint64_t ReadCalls = 0;     // read() calls on the device
  std::uint64_t BytesRead = 0;
  std::uint64_t BytesWritten = 0;
  std::uint64_t PollTimeouts = 0;  // waits that ended without an event
  std::uint64_t EventsDelivered = 0;
};

// What a dispatcher starts with (TQvxComPort fills it from its properties).
struct TPortConfig {
  TLineSettings Line;
  std::size_t InSize = 4096;
  std::size_t OutSize = 4096;
  unsigned HWFlowOptions = 0;  // THWFlowOption bits
  TSWFlowOptions SWFlowOptions = swfNone;
  std::size_t BufferFull = 0;  // 0: 90 % of InSize
  std::size_t BufferResume = 0;  // 0: 10 % of InSize
  bool Logging = false;
};

class TQvxDispatcher {
 public:
  // Takes over an open descriptor of `device` already set to config.Line
  // (its previous settings in `saved`, restored at close); starts the
  // thread. Raises ESerialError (ecNoMoreHandles, ecMemory, ecNoTimers).
  TQvxDispatcher(int fd, std::string device, const TPortConfig& config, const ::termios& saved);
  // Stops the thread (pending output gets up to half a second to drain),
  // restores the device's previous line settings and closes it. Must not run
  // on the dispatcher's own thread (a handler may not close its port).
  ~TQvxDispatcher();
  TQvxDispatcher(const TQvxDispatcher&) = delete;
  TQvxDispatcher& operator=(const TQvxDispatcher&) = delete;

  // --- identity -----------------------------------------------------------
  int Handle() const;  // 1 .. 0xFFFF, unique among open ports
  static TQvxDispatcher* FromHandle(int handle);  // nullptr when none
  const std::string& Device() const;
  // Slots 1 to 10 hold one pointer each for the port's users.
  void SetDataPointer(void* pointer, int slot);
  void* GetDataPointer(int slot) const;

  // --- line ---------------------------------------------------------------
  // Changes the speed only; parity, data and stop bits stay. 0 or ecBaudRate.
  int ChangeBaud(int baud);
  int Baud() const;
  TLineSettings LineSettings() const;
  // Immediate modem-line changes; a no-op returning 0 where the device has
  // no modem lines (a pseudo-terminal).
  int SetDTR(bool on);
  int SetRTS(bool on);
  bool CarrierDetect() const;  // false where there are no modem lines
  unsigned ModemStatus() const;  // TModemLine bits

  // --- output -------------------------------------------------------------
  // The bytes enter the output buffer in order; 0, ecOutputBufferTooSmall
  // when they do not fit in the free space (nothing is queued then), or
  // ecNotOpen after the device was lost.
  int PutChar(std::uint8_t c);
  int PutString(std::string_view s);
  int PutBlock(const void* data, std::size_t length);
  std::size_t OutBuffUsed() const;
  std::size_t OutBuffFree() const;
  std::size_t OutSize() const;
  int FlushOutBuffer();

  // --- input --------------------------------------------------------------
  bool CharReady() const;
  // Takes the oldest byte: 0, or ecBufferIsEmpty with c untouched.
  int GetChar(std::uint8_t& c);
  int PeekChar(std::uint8_t& c) const;
  // Takes up to `length` bytes; returns how many.
  std::size_t GetBlock(void* data, std::size_t length);
  std::size_t InBuffUsed() const;
  std::size_t InSize() const;
  int FlushInBuffer();

  // --- waiting ------------------------------------------------------------
  // Reads input until `text` has arrived (true) or `ticks` of 55 ms passed
  // (false). The bytes up to the end of the match are consumed; no handler
  // is called meanwhile. ignoreCase compares ASCII letters without case.
  bool WaitForString(std::string_view text, int ticks, bool ignoreCase = true);
  // Lets the reader fill the input buffer: on the dispatcher's thread it
  // services the device once (waiting at most 1 ms); elsewhere it waits at
  // most 1 ms for new input.
  void Yield();

  // --- flow control -------------------------------------------------------
  // XON (17) / XOFF (19). swfReceive: send XOFF when the input buffer holds
  // bufferFull bytes and XON when it is back at bufferResume. swfTransmit:
  // stop sending on a received XOFF until XON (both are taken out of the
  // input). A level of 0 means 90 % (full) or 10 % (resume) of InSize.
  int SWFlowEnable(std::size_t bufferFull, std::size_t bufferResume, TSWFlowOptions options);
  int SWFlowDisable();
  // Hardware flow with the THWFlowOption bits; the reader pauses at
  // bufferFull and resumes at bufferResume (levels as above).
  int HWFlowEnable(std::size_t bufferFull, std::size_t bufferResume, unsigned options);
  int HWFlowDisable();
  TFlowState FlowState() const;

  // --- triggers -----------------------------------------------------------
  // Each returns a handle above 0, or a negative code (ecNoMoreTriggers).
  int AddDataTriggerLen(std::size_t length);
  int AddTimerTrigger();
  int AddStatusTrigger(TStatusTrigger kind);
  // Arms (activate) or disarms a timer trigger; it fires once, `ticks` of
  // 55 ms after this call, and must be armed again to fire again.
  int SetTimerTrigger(int handle, std::int64_t ticks, bool activate);
  // Arms or disarms a status trigger with its value; it fires once.
  int SetStatusTrigger(int handle, std::size_t value, bool activate);
  int RemoveTrigger(int handle);

  // --- handlers -----------------------------------------------------------
  // Handlers are called on the dispatcher's thread, in registration order.
  void RegisterEventTriggerHandler(TTriggerHandler handler);
  void DeregisterEventTriggerHandler(TTriggerHandler handler);
  // While set, no handler call starts; events that came due are held back
  // and delivered after it is cleared. Returns the previous value.
  bool SetEventBusy(bool busy);
  bool EventBusy() const;

  // --- log ----------------------------------------------------------------
  bool Logging() const;
  void SetLogging(bool on);
  void AddDispatchEntry(TDispatchType type, std::int64_t value, std::string_view text);
  std::vector<TDispatchEntry> DispatchLog() const;
  void ClearDispatchLog();
  // Writes the log as text, one entry a line. Returns false on a write error.
  bool WriteDispatchLog(const std::filesystem::path& file) const;

  TDispatcherCounters Counters() const;
  // True on the dispatcher's own thread (inside a handler).
  bool InDispatcherThread() const;
  // False once the device reported a hang-up or an I/O error.
  bool DeviceOk() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace qvx
