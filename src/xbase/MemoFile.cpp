/*
 * Stores memo texts in a block file with a 512-byte header. The header's first 4 bytes hold the
 * next free block, and bytes 6-7 hold the block size, both big-endian. Each memo starts on a block
 * boundary with an 8-byte header of type and length, followed by the text padded with NULs to
 * whole blocks. Writing only appends at the next free block and never reuses space, and block
 * number 0 stands for "no memo". The constructor adjusts the next-free pointer so that appends
 * never land inside data already in the file.
 */
#include "xbase/MemoFile.h"

#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {
constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kTextMemo = 1;
}  // namespace

void MemoFile::create(const std::filesystem::path& path, uint32_t blockSize) {
  File out(path, "replace");
  std::string header(kHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(header.data());
  // The first free block is the first one past the header. A block size of 64 gives 8, 512 gives
  // 1, and 100 gives 6.
  putBe32(p, (kHeaderSize + blockSize - 1) / blockSize);
  putBe16(p + 6, static_cast<uint16_t>(blockSize));
  out.writeAt(0, header);
}

MemoFile::MemoFile(const std::filesystem::path& path) : file_(path, "rw") {
  const std::string name = fileName(path);
  if (file_.size() < kHeaderSize) throw DamagedFileError(name + " is too short to be a memo file");
  std::string head = file_.readAt(0, 8);
  auto* p = reinterpret_cast<const unsigned char*>(head.data());
  nextFree_ = getBe32(p);
  blockSize_ = getBe16(p + 6);
  // A stored size of 0 is read as 512, and sizes from 1 to 31 are rejected.
  if (blockSize_ == 0) blockSize_ = kHeaderSize;  // some writers leave it 0 for 512
  if (blockSize_ < 32) throw DamagedFileError(name + " has an impossible block size " + std::to_string(blockSize_));
  uint64_t blocksInFile = (file_.size() + blockSize_ - 1) / blockSize_;
  uint32_t firstBlock = (kHeaderSize + blockSize_ - 1) / blockSize_;
  // A stale next-free pointer must not let new memos overwrite old ones.
  if (nextFree_ < firstBlock || nextFree_ < blocksInFile) nextFree_ = static_cast<uint32_t>(std::max<uint64_t>(blocksInFile, firstBlock));
}

uint32_t MemoFile::blocksFor(uint64_t bytes) const {
  // Counts the 8-byte memo header too. For example, 100 bytes with 64-byte blocks needs 108 bytes,
  // which takes 2 blocks.
  return static_cast<uint32_t>((bytes + 8 + blockSize_ - 1) / blockSize_);
}

std::string MemoFile::read(uint32_t block) const {
  if (block == 0) return {};
  const std::string name = fileName(file_.path());
  uint64_t size = file_.size();
  uint64_t at = static_cast<uint64_t>(block) * blockSize_;
  // Blocks that start inside the header, or whose 8-byte header passes the end of the file, are
  // rejected before anything is read.
  if (at < kHeaderSize || at + 8 > size)
    throw DamagedFileError("memo block " + std::to_string(block) + " lies outside " + name);
  std::string head = file_.readAt(at, 8);
  auto* p = reinterpret_cast<const unsigned char*>(head.data());
  uint32_t length = getBe32(p + 4);
  // The length is checked against the file size before reading, so a damaged length raises
  // DamagedFileError instead of a huge read.
  if (at + 8 + length > size)
    throw DamagedFileError("memo at block " + std::to_string(block) + " of " + name + " runs past the end of the file (" +
                           std::to_string(length) + " bytes)");
  return file_.readAt(at + 8, length);
}

uint32_t MemoFile::write(std::string_view text) {
  // Empty text is stored as block 0, with no bytes written.
  if (text.empty()) return 0;
  if (text.size() > 0xFFFFFFF0u) throw XbaseError("a memo cannot hold " + std::to_string(text.size()) + " bytes");
  uint32_t block = nextFree_;
  uint32_t used = blocksFor(text.size());
  // The last block used must still fit in the 32-bit block numbers of the header and the records.
  if (uint64_t{block} + used > 0xFFFFFFFFu) throw XbaseError(fileName(file_.path()) + " is full");
  std::string out(8, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  putBe32(p, kTextMemo);
  putBe32(p + 4, static_cast<uint32_t>(text.size()));
  out.append(text);
  out.resize(static_cast<size_t>(used) * blockSize_, '\0');
  file_.writeAt(static_cast<uint64_t>(block) * blockSize_, out);
  unsigned char b[4];
  // The header pointer is written only after the memo data, so a failed data write leaves the old
  // end of the file in the header.
  putBe32(b, block + used);
  file_.writeAt(0, b, 4);
  nextFree_ = block + used;
  return block;
}

}  // namespace qvx::xbase
