#pragma once
// An output file written through a 4096-byte buffer. Errors are negated I/O
// codes; abort() closes and deletes the file, as every writer does on failure.
#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

class TBufferedWriter {
 public:
  TBufferedWriter() = default;
  ~TBufferedWriter();  // an output still open is aborted
  TBufferedWriter(const TBufferedWriter&) = delete;
  TBufferedWriter& operator=(const TBufferedWriter&) = delete;

  int create(const std::string& fileName);  // create or truncate
  int write(const void* data, size_t size);
  int64_t position() const { return filePos_ + int64_t(used_); }
  int seek(int64_t offset);  // flushes first
  int seekEnd();
  int close();               // flush and close; the file stays
  void abort();              // close and delete the file
  bool isOpen() const { return fd_ >= 0; }

 private:
  int flush();

  int fd_ = -1;
  std::string name_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
  size_t used_ = 0;
  int64_t filePos_ = 0;
};

}  // namespace qvx
