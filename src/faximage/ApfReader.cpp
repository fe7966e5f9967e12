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

int TApfReader::readAt(uint64_t offset, void* dst, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t r = ::pread(fd_, static_cast<uint8_t*>(dst) + got, size - got, off_t(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ioErrorFromErrno(errno);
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
  if (got < 6 || !hasApfSignature(bytes)) return ecFaxBadFormat;
  if (got < sizeof bytes) return ecReadBeyondEof;
  header_ = decodeFileHeader(bytes);
  return 0;
}

int TApfReader::locatePage(int page, TApfPageHeader& pageHeader, uint64_t& dataOffset) {
  if (fd_ < 0) return ecFileNotOpen;
  if (page < 1 || page > header_.pageCount) return ecFaxBadFormat;
  uint64_t pos = header_.firstPageOffset;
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

int TApfReader::readPageData(int page, TApfPageData& data) {
  uint64_t pos = 0;
  if (int rc = locatePage(page, data.header, pos)) return rc;
  data.bytes.clear();
  data.streamEnds.clear();
  data.chunkEnds.clear();
  data.missingBytes = 0;
  const uint32_t total = data.header.imageLength;
  uint32_t done = 0;
  const bool records = data.header.flags & pfLengthWords;
  while (done < total) {
    size_t want = 0;
    if (records) {
      uint8_t word[2];
      size_t got = 0;
      if (int rc = readAt(pos, word, 2, got)) return rc;
      if (got < 2) break;  // the file ends before the image length does
      pos += 2;
      done += 2;
      want = std::min<size_t>(size_t(word[0] | (word[1] << 8)), kApfBlockSize);
    } else {
      want = std::min<size_t>(kApfBlockSize, total - done);
    }
    size_t start = data.bytes.size();
    data.bytes.resize(start + want);
    size_t got = 0;
    if (int rc = readAt(pos, data.bytes.data() + start, want, got)) return rc;
    data.bytes.resize(start + got);
    pos += got;
    done += uint32_t(got);
    if (got > 0) {
      data.streamEnds.push_back(data.bytes.size());
      data.chunkEnds.push_back(std::min(done, total));
    }
    if (got < want) break;
  }
  if (done < total) data.missingBytes = total - done;
  return 0;
}

int TApfReader::readRawPage(int page, TApfPageHeader& pageHeader, std::vector<uint8_t>& bytes) {
  uint64_t pos = 0;
  if (int rc = locatePage(page, pageHeader, pos)) return rc;
  bytes.resize(pageHeader.imageLength);
  size_t got = 0;
  if (int rc = readAt(pos, bytes.data(), bytes.size(), got)) return rc;
  return got < bytes.size() ? ecFaxBadFormat : 0;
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
  return reader.locatePage(page, header, pos);
}

}  // namespace qvx
