#pragma once
// An output file written through a 4096-byte buffer; errors are negated I/O
// codes, and every write, flush, sync, close and rename is checked.
//
// A new output goes to a temporary file beside its name and is renamed over
// it by close() only when complete, so a failure never leaves a half-written
// file in place of a good one (nor touches the input it was made from);
// abort() and a failed close() delete the temporary. An output opened in
// place (the fax receiver's file, whose committed pages must survive a
// dropped call) is the file itself and is kept as it is when closed.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvx {

class TBufferedWriter {
 public:
  enum TMode { replaceWhenDone, writeInPlace };

  TBufferedWriter() = default;
  ~TBufferedWriter();  // an output still open: replaced ones are aborted, in-place ones closed
  TBufferedWriter(const TBufferedWriter&) = delete;
  TBufferedWriter& operator=(const TBufferedWriter&) = delete;

  int create(const std::string& fileName, TMode mode = replaceWhenDone);
  int write(const void* data, size_t size);
  int64_t position() const { return filePos_ + int64_t(used_); }
  int seek(int64_t offset);  // flushes first
  int seekEnd();
  int truncate(int64_t size);  // cuts the file at `size` and moves to its end
  int close();                 // flush, sync, close and (replacing) rename into place
  void abort();                // close and delete what this writer made
  bool isOpen() const { return fd_ >= 0; }

 private:
  int flush();

  int fd_ = -1;
  TMode mode_ = replaceWhenDone;
  std::string name_;     // the file being written (the temporary when replacing)
  std::string target_;   // the name it is renamed to
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
  size_t used_ = 0;
  int64_t filePos_ = 0;
};

// The system calls the writers' file layer makes, as a seam: tests replace
// them to make a write, sync or close fail as on a full disk.
struct TWriterSystemCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*sync)(int fd);
  int (*close)(int fd);
};
TWriterSystemCalls& writerSystemCalls();

}  // namespace qvx
