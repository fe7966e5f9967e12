/*
 * Writes the fax history log. UpdateLog picks the peer: the dialled number when the component is a
 * sending one, otherwise the remote station identifier with its spaces trimmed. It has FormatLine
 * build the text from the local time, the log code, the fax file and the component's last error,
 * then appends the text with CR LF to the history file; a relative name is placed under the
 * program directory. Open, write and close failures go into lastError_, and a filesystem_error is
 * caught there as well. The destructor detaches the log from its component.
 */
#include "faxengine/QvxFaxLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "common/ErrorTexts.h"
#include "common/ProgramDirectory.h"
#include "faxengine/FaxCodes.h"
#include "faxengine/FaxComponents.h"

namespace qvx {

namespace {
// Only spaces are stripped, at both ends; an empty or all-space identifier gives an empty string,
// which FormatLine prints as "unknown". For example, "  +1 555 " becomes "+1 555".
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Local time as "%Y-%m-%d %H:%M:%S", 19 characters, which fit the 32-byte buffer with room to
// spare.
std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}
}  // namespace

// Passes null to the component's SetFaxLog so that it no longer refers to this log.
TQvxFaxLog::~TQvxFaxLog() {
  if (fax_) fax_->SetFaxLog(nullptr);
}

std::string TQvxFaxLog::FormatLine(const std::string& when, int logCode, const std::string& peer,
                                   const std::string& file, int errorCode) {
  static const char* const kEvents[] = {"", "Transmit started", "Transmit finished", "Transmit failed",
                                        "Receive started", "Receive finished", "Receive skipped",
                                        "Receive failed"};
  // kEvents is indexed by the log code itself, with entry 0 unused, so its order must follow the
  // lf codes. A code outside the range gives an empty line, and UpdateLog then writes nothing.
  if (logCode < lfaxTransmitStart || logCode > lfaxReceiveFail) return {};
  const bool sending = logCode <= lfaxTransmitFail;
  std::string line = when + " " + kEvents[logCode] + "; ";
  line += sending ? "number " : "station ";
  line += peer.empty() ? std::string("unknown") : peer;
  // A failure or skip with a nonzero error shows the error code and its text in place of the file;
  // with error 0 the line falls back to the file, if there is one.
  const bool failed = logCode == lfaxTransmitFail || logCode == lfaxReceiveSkip || logCode == lfaxReceiveFail;
  if (failed && errorCode != 0)
    line += "; error " + std::to_string(errorCode) + " " + faxEngineErrorText(errorCode);
  else if (!file.empty())
    line += "; file " + file;
  return line;
}

void TQvxFaxLog::UpdateLog(TQvxCustomAbstractFax& fax, int logCode) {
  std::string peer;
  if (auto* sender = dynamic_cast<TQvxSendFax*>(&fax)) peer = sender->PhoneNumber;
  else peer = trimmed(fax.RemoteStationID());
  const std::string line = FormatLine(now(), logCode, peer, fax.FaxFile(), fax.LastError());
  if (line.empty()) return;
  try {
    std::filesystem::path path(FaxHistoryName);
    if (path.is_relative()) path = programDirectory() / path;
    // Binary append mode, so the CR LF goes into the file exactly as written.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
      lastError_ = ioErrorFromErrno(errno);
      return;
    }
    const std::string out = line + "\r\n";
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even when the write came up short, and both results decide lastError_.
    const bool closed = std::fclose(f) == 0;
    lastError_ = written && closed ? 0 : ecDeviceWriteError;
  } catch (const std::filesystem::filesystem_error& e) {
    lastError_ = ioErrorFromErrno(e.code().value());
  }
}

}  // namespace qvx
