#pragma once
// What the engine reports to its component (the component's message
// window). The engine calls these from whatever thread runs it; the component
// delivers its events on the thread that owns it. Calls other than finish
// wait for the component's answer (at most 1000 ms).
#include <string>

namespace qvx {

struct NextFax {
  std::string phoneNumber;  // empty: no fax left
  std::string faxFile;
  std::string coverFile;
};

class FaxReportSink {
 public:
  virtual ~FaxReportSink() = default;
  virtual bool nextFax(NextFax& fax) = 0;                 // fmNextFax: true when a fax was given
  virtual void status(bool first, bool last) = 0;         // fmStatus
  virtual void log(int logCode) = 0;                      // fmLog
  virtual std::string fileName() = 0;                     // fmFileName: the received file's name
  virtual bool accept() = 0;                              // fmAccept
  virtual void error(int code) = 0;                       // fmError
  virtual void finish(int code) = 0;                      // fmFinish (posted)
};

}  // namespace qvx
