/*
 * Reads a whole file into a byte vector through POSIX calls and returns 0 or a negated error code.
 * `bytes` is cleared first, so after a read failure it may hold part of the file.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorTexts.h"
#include "faximage/OpenError.h"
#include "faximage/InputReaders.h"

namespace qvx {

int loadInputFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (fileName.empty()) return ecFileNotFound;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return openErrorCode(fileName, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // When fstat fails, `st` stays zeroed, so S_ISDIR is false and errno decides the code; a
    // folder gives access denied.
    const int rc = S_ISDIR(st.st_mode) ? ecFileAccessDenied : ioErrorFromErrno(errno);
    ::close(fd);
    return rc;
  }
  uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      // An interrupted read is retried rather than failing the load.
      if (errno == EINTR) continue;
      const int rc = ioErrorFromErrno(errno);
      ::close(fd);
      return rc;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  return 0;
}

}  // namespace qvx
