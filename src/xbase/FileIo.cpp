/*
 * Wraps a POSIX file descriptor for exact positional reads and writes. Failures become IoError
 * messages naming the path and the strerror text. A File owns its descriptor, can be moved but not
 * copied, and closes the descriptor on destruction. Every write first consults one process-wide
 * hook, which tests can set to inject errors. Locking uses a non-blocking flock, so a second
 * holder is refused at once instead of waiting.
 */
#include "xbase/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xbase/XbaseError.h"

namespace qvx::xbase {

std::string fileName(const std::filesystem::path& path) { return path.filename().string(); }

namespace {
[[noreturn]] void ioFail(const std::string& what, const std::filesystem::path& path, int err) {
  throw IoError("cannot " + what + " " + path.string() + ": " + std::strerror(err), err);
}

// A function-local static, so the hook exists before any File is used. An empty std::function
// means that no hook is set.
WriteFaultHook& writeFaultHook() {
  static WriteFaultHook hook;
  return hook;
}
}  // namespace

void setWriteFaultHook(WriteFaultHook hook) { writeFaultHook() = std::move(hook); }

File::File(const std::filesystem::path& path, const char* mode) : path_(path) {
  std::string m = mode;
  // Any mode other than "r", "rw" and "new" gets the "replace" flags. New files are created with
  // 0644, subject to the umask.
  int flags = m == "r" ? O_RDONLY : m == "rw" ? O_RDWR : m == "new" ? (O_RDWR | O_CREAT | O_EXCL) : (O_RDWR | O_CREAT | O_TRUNC);
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) ioFail(m == "new" || m == "replace" ? "create" : "open", path, errno);
}

File::~File() { close(); }
// The moved-from File keeps fd -1, so its destructor closes nothing.
File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    // The current descriptor is closed before it is replaced, so it does not leak.
    close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

// Resets fd_ to -1, so a second call, or the destructor after an explicit close, does nothing.
void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ioFail("examine", path_, errno);
  return static_cast<uint64_t>(st.st_size);
}

void File::readAt(uint64_t offset, void* buffer, size_t n) const {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    // pread can return fewer bytes than asked. The loop continues from the advanced offset until
    // all n bytes arrive.
    ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      ioFail("read", path_, errno);
    }
    // End of file before n bytes. The message reports what is still missing. For example, asking
    // for 8 bytes at 100 from a 104-byte file reports 4 bytes at offset 104.
    if (r == 0) throw DamagedFileError(fileName(path_) + " is truncated: cannot read " + std::to_string(n) + " bytes at offset " + std::to_string(offset));
    p += r, n -= static_cast<size_t>(r), offset += static_cast<uint64_t>(r);
  }
}

std::string File::readAt(uint64_t offset, size_t n) const {
  std::string out(n, '\0');
  readAt(offset, out.data(), n);
  return out;
}

void File::writeAt(uint64_t offset, const void* data, size_t n) {
  // The hook sees each write call once, before any bytes are written, so an injected failure
  // leaves the file unchanged.
  if (const WriteFaultHook& hook = writeFaultHook())
    if (int err = hook(path_)) ioFail("write", path_, err);
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    // Short writes are resumed from the advanced position. EINTR retries the same write.
    ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      ioFail("write", path_, errno);
    }
    p += w, n -= static_cast<size_t>(w), offset += static_cast<uint64_t>(w);
  }
}

void File::truncate(uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ioFail("truncate", path_, errno);
}

void File::sync() {
  if (::fsync(fd_) != 0) ioFail("flush", path_, errno);
}

void File::lockExclusive() {
  // LOCK_NB makes a lock that is already held fail with EWOULDBLOCK. That case is reported as a
  // table in use, and any other errno is reported as an I/O error.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      throw TableInUseError("the table " + path_.string() + " is in use by another program (or already open)");
    ioFail("lock", path_, errno);
  }
}

}  // namespace qvx::xbase
