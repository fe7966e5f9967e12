#pragma once
// TQvxComPort: the serial port component. Its properties describe the port
// (set them while closed; they take effect at the next open); opening it
// locks the device and starts its dispatcher (Dispatcher.h), which does all
// I/O while the port is open.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "serial/Dispatcher.h"
#include "serial/LineSettings.h"
#include "serial/SerialErrors.h"

namespace qvx {

class PortLock;

class TQvxComPort {
 public:
  TQvxComPort();
  ~TQvxComPort();  // closes the port
  TQvxComPort(const TQvxComPort&) = delete;
  TQvxComPort& operator=(const TQvxComPort&) = delete;

  // --- properties ---------------------------------------------------------
  // Port number: 1 is COM1. The device comes from common/PortDevices.h.
  int ComNumber() const { return comNumber_; }
  void SetComNumber(int number) { comNumber_ = number; }
  // A device path that takes the place of the port number's device (the
  // setup windows try devices that no COM number names yet); empty: none.
  const std::string& Device() const { return device_; }
  void SetDevice(std::string device) { device_ = std::move(device); }
  int Baud() const;  // the open port's current speed, else the property
  void SetBaud(int baud);  // on an open port the speed changes at once
  TParity Parity() const { return line_.Parity; }
  void SetParity(TParity parity) { line_.Parity = parity; }
  int DataBits() const { return line_.DataBits; }
  void SetDataBits(int bits) { line_.DataBits = bits; }
  int StopBits() const { return line_.StopBits; }
  void SetStopBits(int bits) { line_.StopBits = bits; }
  std::size_t InSize() const { return inSize_; }     // input buffer, default 4096
  void SetInSize(std::size_t size) { inSize_ = size; }
  std::size_t OutSize() const { return outSize_; }   // output buffer, default 4096
  void SetOutSize(std::size_t size) { outSize_ = size; }
  unsigned HWFlowOptions() const { return hwFlow_; }  // THWFlowOption bits
  void SetHWFlowOptions(unsigned options) { hwFlow_ = options; }
  TSWFlowOptions SWFlowOptions() const { return swFlow_; }
  void SetSWFlowOptions(TSWFlowOptions options) { swFlow_ = options; }
  // Flow-off and flow-on levels of the input buffer; 0 means 90 % and 10 %
  // of InSize.
  std::size_t BufferFull() const { return bufferFull_; }
  void SetBufferFull(std::size_t level) { bufferFull_ = level; }
  std::size_t BufferResume() const { return bufferResume_; }
  void SetBufferResume(std::size_t level) { bufferResume_ = level; }
  // Open automatically on first use (Dispatcher(), PutString ...). Default on.
  bool AutoOpen() const { return autoOpen_; }
  void SetAutoOpen(bool on) { autoOpen_ = on; }
  // The dispatcher log (Dispatcher.h) records while this is on.
  bool Logging() const { return logging_; }
  void SetLogging(bool on);

  // --- open and close -----------------------------------------------------
  bool Open() const { return dispatcher_ != nullptr; }
  // SetOpen(true) opens (nothing happens when already open) and raises
  // ESerialError (ecNoPortSelected, ecBadId, ecHardware when another program
  // holds the port, ecAlreadyOpen when this process does, ecBaudRate ...) or
  // ESerialSystemError. SetOpen(false) closes; closing a closed port is
  // harmless. A handler may not close its own port.
  void SetOpen(bool open);
  // The device that opens: Device() when set, else the one ComNumber maps to.
  std::string DeviceName() const;

  // --- use ----------------------------------------------------------------
  // The open port's dispatcher; a closed port opens here when AutoOpen is on,
  // otherwise ESerialError(ecNotOpen) is raised.
  TQvxDispatcher& Dispatcher();
  // Shorthands for the modem helpers; they go through Dispatcher().
  int PutString(std::string_view text);
  bool WaitForString(std::string_view text, int ticks, bool ignoreCase = true);

 private:
  int comNumber_ = 0;
  std::string device_;
  TLineSettings line_;
  std::size_t inSize_ = 4096;
  std::size_t outSize_ = 4096;
  unsigned hwFlow_ = 0;
  TSWFlowOptions swFlow_ = swfNone;
  std::size_t bufferFull_ = 0;
  std::size_t bufferResume_ = 0;
  bool autoOpen_ = true;
  bool logging_ = false;
  std::unique_ptr<PortLock> lock_;  // the device's lock while open
  std::unique_ptr<TQvxDispatcher> dispatcher_;
};

}  // namespace qvx
