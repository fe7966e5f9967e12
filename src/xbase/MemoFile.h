#pragma once
// The memo file (FPT): a 512-byte header with the next free block and the
// block size, then blocks; a memo starts at a block with its type (1 =
// text) and length, both big-endian, followed by the bytes. Memos of any
// length span as many blocks as they need. A record refers to a memo by its
// first block number; 0 means an empty memo. A memo is never overwritten in
// place: a changed memo is written to new blocks, so the old text stays
// whole until the record points elsewhere (pack drops the old blocks).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "xbase/FileIo.h"

namespace qvx::xbase {

class MemoFile {
 public:
  static constexpr uint32_t kDefaultBlockSize = 64;

  static void create(const std::filesystem::path& path, uint32_t blockSize = kDefaultBlockSize);

  MemoFile() = default;
  explicit MemoFile(const std::filesystem::path& path);

  bool isOpen() const { return file_.isOpen(); }
  const std::filesystem::path& path() const { return file_.path(); }
  uint32_t blockSize() const { return blockSize_; }
  uint32_t nextFree() const { return nextFree_; }

  // The memo at block; DamagedFileError when it points outside the file.
  std::string read(uint32_t block) const;
  // Writes text as a memo at the end of the file; returns its first block
  // (0 for an empty text).
  uint32_t write(std::string_view text);

  void close() { file_.close(); }

 private:
  uint32_t blocksFor(uint64_t bytes) const;

  File file_;
  uint32_t blockSize_ = kDefaultBlockSize;
  uint32_t nextFree_ = 0;
};

}  // namespace qvx::xbase
