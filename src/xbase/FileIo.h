#pragma once
// Small POSIX file helpers shared by the DBF, FPT and CDX code: exact reads
// and writes at an offset that raise IoError naming the file. Every write of
// the engine goes through File::writeAt, where tests can make it fail.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/ByteOrder.h"

namespace qvx::xbase {

class File {
 public:
  File() = default;
  // mode: "r" read only, "rw" read/write existing, "new" create (fails when it exists), "replace" create or truncate.
  File(const std::filesystem::path& path, const char* mode);
  ~File();
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  uint64_t size() const;
  // Reads exactly n bytes at offset; DamagedFileError when the file is shorter.
  void readAt(uint64_t offset, void* buffer, size_t n) const;
  std::string readAt(uint64_t offset, size_t n) const;
  void writeAt(uint64_t offset, const void* data, size_t n);
  void writeAt(uint64_t offset, std::string_view data) { writeAt(offset, data.data(), data.size()); }
  void truncate(uint64_t size);
  void sync();
  // Takes an exclusive lock; TableInUseError when another holder has it.
  void lockExclusive();
  void close();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

std::string fileName(const std::filesystem::path& path);  // for messages

// Test seam: while a hook is set, each write asks it first; a non-zero
// errno value it returns makes that write fail with that error (as a full
// disk or a failing drive would). An empty hook removes it.
using WriteFaultHook = std::function<int(const std::filesystem::path& file)>;
void setWriteFaultHook(WriteFaultHook hook);

}  // namespace qvx::xbase
