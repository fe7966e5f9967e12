#include "faximage/BufferedWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/ErrorTexts.h"
#include "faximage/OpenError.h"

namespace qvx {
namespace {

int writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ioErrorFromErrno(errno);
    }
    if (w == 0) return ecDiskWriteError;
    p += w;
    n -= size_t(w);
  }
  return 0;
}

}  // namespace

TBufferedWriter::~TBufferedWriter() {
  if (isOpen()) abort();
}

int TBufferedWriter::create(const std::string& fileName) {
  if (fileName.empty()) return ecFileNotFound;
  if (isOpen()) abort();
  name_.clear();  // a failed open must never delete an earlier output
  fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return openErrorCode(fileName, errno);
  name_ = fileName;
  used_ = 0;
  filePos_ = 0;
  return 0;
}

int TBufferedWriter::flush() {
  if (used_ == 0) return 0;
  int rc = writeAll(fd_, buffer_.data(), used_);
  if (rc == 0) filePos_ += int64_t(used_);
  used_ = 0;
  return rc;
}

int TBufferedWriter::write(const void* data, size_t size) {
  if (!isOpen()) return ecFileNotOpen;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t room = buffer_.size() - used_;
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
  size_t direct = size / buffer_.size() * buffer_.size();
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
  if (::lseek(fd_, offset, SEEK_SET) < 0) return ioErrorFromErrno(errno);
  filePos_ = offset;
  return 0;
}

int TBufferedWriter::seekEnd() {
  if (!isOpen()) return ecFileNotOpen;
  if (int rc = flush()) return rc;
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return ioErrorFromErrno(errno);
  filePos_ = end;
  return 0;
}

int TBufferedWriter::close() {
  if (!isOpen()) return ecFileNotOpen;
  int rc = flush();
  if (::close(fd_) != 0 && rc == 0) rc = ioErrorFromErrno(errno);
  fd_ = -1;
  if (rc != 0) ::unlink(name_.c_str());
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
