/*
 * Maps errno values to negated I/O codes and keeps the last pair per thread. systemReason then
 * returns strerror text only while the code asked about is the one last recorded.
 */
#include "faximage/OpenError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"

namespace qvx {
namespace {

struct LastFileError {
  int code = 0;
  int err = 0;
};
thread_local LastFileError lastError;

}  // namespace

int fileErrorCode(int err) {
  const int code = ioErrorFromErrno(err);
  lastError = {code, err};
  return code;
}

int openErrorCode(const std::string& fileName, int err) {
  if (err == ENOENT) {
    std::error_code ec;
    const auto parent = std::filesystem::path(fileName).parent_path();
    // A missing parent folder, as in out/page.apf with no out folder, gets its own code; a bare
    // file name has no parent and falls through.
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
      lastError = {ecPathNotFound, ENOENT};
      return ecPathNotFound;
    }
  }
  return fileErrorCode(err);
}

int checkNotSameFile(const std::string& input, const std::string& output) {
  std::error_code ec;
  // With an error_code, equivalent gives false when either path does not exist, so a new output
  // passes.
  return std::filesystem::equivalent(input, output, ec) ? ecSameFile : 0;
}

std::string systemReason(int code) {
  if (code == 0 || lastError.code != code || lastError.err == 0) return {};
  return std::strerror(lastError.err);
}

}  // namespace qvx
