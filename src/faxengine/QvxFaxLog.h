#pragma once
// TQvxFaxLog: the fax history log. Attached to a fax session component, it
// appends one line per log code to the history file, before the component's
// OnFaxLog event runs:
//
//   2026-12-12 14:20:05 Transmit started; number 5551234; file /data/OUT.APF
//   2026-12-12 14:21:40 Transmit failed; number 5551234; error -8064 Called fax number was busy
//   2026-12-12 14:22:00 Receive finished; station +1 555 0100; file /data/receive/FAX0001.APF
//
// Local date and time, the direction, the event (started, finished, failed,
// skipped), the number dialled or the remote station (its identifier without
// surrounding blanks, "unknown" when none came), then the file, or for a
// failure or refusal the error code and its text. Lines end in CR LF.
#include <string>

namespace qvx {

class TQvxCustomAbstractFax;

class TQvxFaxLog {
 public:
  TQvxFaxLog() = default;
  ~TQvxFaxLog();
  TQvxFaxLog(const TQvxFaxLog&) = delete;
  TQvxFaxLog& operator=(const TQvxFaxLog&) = delete;

  // The history file; a relative name lies in the data directory.
  std::string FaxHistoryName = "QVXFAX.HIS";
  // The component this log is attached to (set by its SetFaxLog).
  TQvxCustomAbstractFax* FaxComponent() const { return fax_; }
  // 0, or the negated I/O code of the last line that could not be written.
  int LastError() const { return lastError_; }

  // Appends the line for `logCode` (1 to 7) of `fax`; other codes write nothing.
  void UpdateLog(TQvxCustomAbstractFax& fax, int logCode);

  // The line for an event, without its CR LF (exposed for its layout).
  static std::string FormatLine(const std::string& when, int logCode, const std::string& peer,
                                const std::string& file, int errorCode);

 private:
  friend class TQvxCustomAbstractFax;
  TQvxCustomAbstractFax* fax_ = nullptr;
  int lastError_ = 0;
};

}  // namespace qvx
