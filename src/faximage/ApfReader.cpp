/*
 * Reads APF files through a file descriptor with positioned reads. open checks the signature and
 * decodes the file header. startPage finds a page by walking page headers from the first offset.
 * readPiece then returns that page's data one block, or one length-prefixed record, at a time
 * while piecePos_ and pageRead_ advance. readPageData gathers a whole page this way and keeps what
 * it got of a cut-off page. open must come first, and startPage resets the per-page state
 * readPiece uses.
 */
#include "faximage/ApfReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/ErrorTexts.h"
#include "faximage/OpenError.h"
#include "faximage/FaxErrors.h"

namespace qvx {

TApfReader::~TApfReader() { close(); }

void TApfReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Repeats pread until size bytes arrive or the file ends, retrying interrupted reads. Fewer bytes
// than size with a return of 0 means the file ended.
int TApfReader::readAt(uint64_t offset, void* dst, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t r = ::pread(fd_, static_cast<uint8_t*>(dst) + got, size - got, off_t(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return fileErrorCode(errno);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return 0;
}

int TApfReader::open(const std::string& fileName) {
  close();
  if (fileName.empty()) return ecFileNotFound;
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return openErrorCode(fileName, errno);
  uint8_t bytes[kApfHeaderSize];
  size_t got = 0;
  if (int rc = readAt(0, bytes, sizeof bytes, got)) return rc;
  // Fewer than 6 bytes or a wrong signature is a bad format. A good signature on a short header is
  // reported as reading past the end.
  if (got < 6 || !hasApfSignature(bytes)) return ecFaxBadFormat;
  if (got < sizeof bytes) return ecReadBeyondEof;
  header_ = decodeFileHeader(bytes);
  return 0;
}

int TApfReader::locatePage(int page, TApfPageHeader& pageHeader, uint64_t& dataOffset) {
  if (fd_ < 0) return ecFileNotOpen;
  if (page < 1 || page > header_.pageCount) return ecFaxBadFormat;
  uint64_t pos = header_.firstPageOffset;
  // Pages have no index: each header's imageLength gives the next page's position, so reaching
  // page n takes n header reads.
  for (int n = 1; n <= page; ++n) {
    uint8_t bytes[kApfPageHeaderSize];
    size_t got = 0;
    if (int rc = readAt(pos, bytes, sizeof bytes, got)) return rc;
    if (got < sizeof bytes) return ecReadBeyondEof;
    pageHeader = decodePageHeader(bytes);
    dataOffset = pos + kApfPageHeaderSize;
    pos = dataOffset + pageHeader.imageLength;
  }
  return 0;
}

int TApfReader::startPage(int page, TApfPageHeader& pageHeader) {
  uint64_t pos = 0;
  if (int rc = locatePage(page, pageHeader, pos)) return rc;
  piecePos_ = pos;
  pageLength_ = pageHeader.imageLength;
  pageRead_ = 0;
  records_ = pageHeader.flags & pfLengthWords;
  return 0;
}

int TApfReader::readPiece(uint8_t* buffer, size_t& length) {
  length = 0;
  if (fd_ < 0) return ecFileNotOpen;
  if (pageRead_ >= pageLength_) return 0;
  // A plain block takes up to 4096 bytes and never goes past the page's image length.
  size_t want = std::min<size_t>(kApfBlockSize, pageLength_ - pageRead_);
  size_t got = 0;
  if (records_) {
    uint8_t word[2];
    if (int rc = readAt(piecePos_, word, 2, got)) return rc;
    if (got < 2) return ecReadBeyondEof;
    piecePos_ += 2;
    pageRead_ += 2;
    // The record length word is little-endian and capped at the block size. Its two bytes count
    // toward pageRead_.
    want = std::min<size_t>(size_t(word[0] | (word[1] << 8)), kApfBlockSize);
  }
  if (int rc = readAt(piecePos_, buffer, want, got)) return rc;
  piecePos_ += got;
  pageRead_ += uint32_t(got);
  length = got;
  // A block may come short once; a record must be whole. The bytes that did
  // come are in the buffer all the same.
  if (got < want && (records_ || got == 0)) return ecReadBeyondEof;
  return 0;
}

int TApfReader::readPageData(int page, TApfPageData& data) {
  data.bytes.clear();
  data.streamEnds.clear();
  data.chunkEnds.clear();
  data.missingBytes = 0;
  if (int rc = startPage(page, data.header)) return rc;
  uint8_t piece[kApfBlockSize];
  while (pageRead_ < pageLength_) {
    size_t length = 0;
    const int rc = readPiece(piece, length);
    // A short read is tolerated here and handled below; any other error ends the read.
    if (rc != 0 && rc != ecReadBeyondEof) return rc;
    if (length > 0) {
      data.bytes.insert(data.bytes.end(), piece, piece + length);
      // After each piece, streamEnds gets the position in data.bytes and chunkEnds the position in
      // the page's image data, length words included.
      data.streamEnds.push_back(data.bytes.size());
      data.chunkEnds.push_back(std::min(pageRead_, pageLength_));
    }
    // The file ends before the image length does (a page cut off, as by a
    // dropped line): what was read is kept and the rest counted as missing.
    if (rc == ecReadBeyondEof) {
      // Example: with an imageLength of 10000 and a file that ends after 6000 data bytes,
      // missingBytes is 4000.
      data.missingBytes = pageLength_ - std::min(pageRead_, pageLength_);
      break;
    }
  }
  return 0;
}

int readFaxHeader(const std::string& fileName, TApfFileHeader& header) {
  TApfReader reader;
  int rc = reader.open(fileName);
  if (rc == 0) header = reader.header();
  return rc;
}

int readPageHeader(const std::string& fileName, int page, TApfPageHeader& header) {
  TApfReader reader;
  if (int rc = reader.open(fileName)) return rc;
  uint64_t pos = 0;
  // Finds the page header without reading the page's data.
  return reader.locatePage(page, header, pos);
}

}  // namespace qvx
