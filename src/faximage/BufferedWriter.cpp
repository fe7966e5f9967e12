#include "faximage/BufferedWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorTexts.h"
#include "faximage/OpenError.h"

namespace qvx {
namespace {

int writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = writerSystemCalls().write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fileErrorCode(errno);
    }
    if (w == 0) return ecDiskWriteError;
    p += w;
    n -= size_t(w);
  }
  return 0;
}

// The file a name stands for: a symbolic link is followed, so that the
// rename replaces the file it points to rather than the link.
std::string resolvedTarget(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
  const auto target = std::filesystem::weakly_canonical(fileName, ec);
  return ec ? fileName : target.string();
}

// Creates a new temporary file beside `target`, with the target's
// permissions when it exists.
int createTemporary(const std::string& target, std::string& name) {
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return ecFileAccessDenied;
  if (exists && ::access(target.c_str(), W_OK) != 0) return fileErrorCode(errno);
  const std::filesystem::path path(target);
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += '.';
  const std::string stem = (path.parent_path() / hidden).string();
  static thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + std::to_string(random() % 1000000) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (exists) ::fchmod(fd, st.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) return openErrorCode(target, errno);
  }
  return fileErrorCode(EEXIST);
}

}  // namespace

TWriterSystemCalls& writerSystemCalls() {
  static TWriterSystemCalls calls{::write, ::fdatasync, ::close};
  return calls;
}

TBufferedWriter::~TBufferedWriter() {
  if (!isOpen()) return;
  if (mode_ == writeInPlace) close();
  else abort();
}

int TBufferedWriter::create(const std::string& fileName, TMode mode) {
  if (fileName.empty()) return ecFileNotFound;
  if (isOpen()) abort();
  name_.clear();  // a failed open must never delete an earlier output
  mode_ = mode;
  target_ = resolvedTarget(fileName);
  std::string name = target_;
  if (mode == replaceWhenDone) {
    fd_ = createTemporary(target_, name);
    if (fd_ < 0) {
      const int rc = fd_;
      fd_ = -1;
      return rc;
    }
  } else {
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return openErrorCode(fileName, errno);
  }
  name_ = name;
  used_ = 0;
  filePos_ = 0;
  return 0;
}

int TBufferedWriter::flush() {
  if (used_ == 0) return 0;
  const int rc = writeAll(fd_, buffer_.data(), used_);
  if (rc == 0) filePos_ += int64_t(used_);
  used_ = 0;
  return rc;
}

int TBufferedWriter::write(const void* data, size_t size) {
  if (!isOpen()) return ecFileNotOpen;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const size_t room = buffer_.size() - used_;
  if (size <= room) {
    std::memcpy(buffer_.data() + used_, p, size);
    used_ += size;
    return 0;
  }
  // Fill and flush the buffer, write whole blocks directly, buffer the rest.
  std::memcpy(buffer_.data() + used_, p, room);
  used_ += room;
  p += room;
  size -= room;
  if (int rc = flush()) return rc;
  const size_t direct = size / buffer_.size() * buffer_.size();
  if (direct > 0) {
    if (int rc = writeAll(fd_, p, direct)) return rc;
    filePos_ += int64_t(direct);
    p += direct;
    size -= direct;
  }
  std::memcpy(buffer_.data(), p, size);
  used_ = size;
  return 0;
}

int TBufferedWriter::seek(int64_t offset) {
  if (!isOpen()) return ecFileNotOpen;
  if (int rc = flush()) return rc;
  if (::lseek(fd_, offset, SEEK_SET) < 0) return fileErrorCode(errno);
  filePos_ = offset;
  return 0;
}

int TBufferedWriter::seekEnd() {
  if (!isOpen()) return ecFileNotOpen;
  if (int rc = flush()) return rc;
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return fileErrorCode(errno);
  filePos_ = end;
  return 0;
}

int TBufferedWriter::truncate(int64_t size) {
  if (!isOpen()) return ecFileNotOpen;
  if (int rc = flush()) return rc;
  if (::ftruncate(fd_, size) != 0) return fileErrorCode(errno);
  return seekEnd();
}

int TBufferedWriter::close() {
  if (!isOpen()) return ecFileNotOpen;
  int rc = flush();
  if (rc == 0 && mode_ == replaceWhenDone && writerSystemCalls().sync(fd_) != 0) rc = fileErrorCode(errno);
  if (writerSystemCalls().close(fd_) != 0 && rc == 0) rc = fileErrorCode(errno);
  fd_ = -1;
  if (mode_ == replaceWhenDone) {
    if (rc == 0 && ::rename(name_.c_str(), target_.c_str()) != 0) rc = fileErrorCode(errno);
    if (rc != 0) ::unlink(name_.c_str());
  }
  name_.clear();  // finished: nothing left to delete
  return rc;
}

void TBufferedWriter::abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
}

}  // namespace qvx
