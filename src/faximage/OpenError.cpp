#include "faximage/OpenError.h"

#include <cerrno>
#include <filesystem>

#include "common/ErrorTexts.h"

namespace qvx {

int openErrorCode(const std::string& fileName, int err) {
  if (err == ENOENT) {
    std::error_code ec;
    const auto parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return ecPathNotFound;
  }
  return ioErrorFromErrno(err);
}

}  // namespace qvx
