#pragma once
// Reading APF files: the header check, walking to page N, and a page's coded
// data with its line records joined into one bit stream. Errors are negative
// codes (-8001 for a file that is not APF, negated I/O codes otherwise).
#include <cstdint>
#include <string>
#include <vector>

#include "faximage/ApfFormat.h"

namespace qvx {

// A page's coded bytes as one stream. chunkEnds[i] is the count of page
// bytes read (length words included) when chunk i of the stream ends at
// streamEnds[i]; the decoder reports progress at these points.
struct TApfPageData {
  TApfPageHeader header;
  std::vector<uint8_t> bytes;
  std::vector<size_t> streamEnds;
  std::vector<uint32_t> chunkEnds;
  // Bytes of the image length that lie past the end of the file (a page cut
  // off, as by a dropped line); the data read up to there is kept.
  uint32_t missingBytes = 0;

  // Chunk i: one line record of a page with length words (the last holds
  // the page end), or one 4096-byte block of a page without.
  size_t chunkCount() const { return streamEnds.size(); }
  const uint8_t* chunk(size_t i) const { return bytes.data() + (i ? streamEnds[i - 1] : 0); }
  size_t chunkSize(size_t i) const { return streamEnds[i] - (i ? streamEnds[i - 1] : 0); }
};

class TApfReader {
 public:
  TApfReader() = default;
  ~TApfReader();
  TApfReader(const TApfReader&) = delete;
  TApfReader& operator=(const TApfReader&) = delete;

  // Opens read-only and checks the signature.
  int open(const std::string& fileName);
  void close();
  const TApfFileHeader& header() const { return header_; }
  // Walks to page (1-based); fills its header and the offset of its data.
  int locatePage(int page, TApfPageHeader& pageHeader, uint64_t& dataOffset);
  // Reads page's data: line records (each length capped at 4096) or 4096-byte
  // blocks, until the image length is used up or the file ends.
  int readPageData(int page, TApfPageData& data);
  // The page's image bytes exactly as stored (for copying pages).
  int readRawPage(int page, TApfPageHeader& pageHeader, std::vector<uint8_t>& bytes);

 private:
  int readAt(uint64_t offset, void* dst, size_t size, size_t& got);

  int fd_ = -1;
  TApfFileHeader header_;
};

// Header check alone: opens, reads 64 bytes, compares the signature.
int readFaxHeader(const std::string& fileName, TApfFileHeader& header);
// Page N's header.
int readPageHeader(const std::string& fileName, int page, TApfPageHeader& header);

}  // namespace qvx
