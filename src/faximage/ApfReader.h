#pragma once
// Reading APF files: the header check, walking to page N, and a page's coded
// data, piece by piece (line records or 4096-byte blocks, as the fax engine
// sends them) or whole with its pieces joined into one bit stream (as the
// decoder takes it). Errors are negative codes (-8001 for a file that is not
// APF, negated I/O codes otherwise).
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
  bool isOpen() const { return fd_ >= 0; }
  const TApfFileHeader& header() const { return header_; }
  // Walks to page (1-based); fills its header and the offset of its data.
  int locatePage(int page, TApfPageHeader& pageHeader, uint64_t& dataOffset);

  // Reading one page piece by piece. startPage walks to the page; each
  // readPiece then gives the next piece of its data into `buffer` (room for
  // kApfBlockSize bytes): with length words the next line record's coded
  // bytes (its length word capped at 4096), else the next block of up to
  // 4096 bytes, never past the image length. At the end of the page's data
  // a piece has 0 bytes; data ending before the image length gives -100
  // (with the bytes that did come in the buffer).
  int startPage(int page, TApfPageHeader& pageHeader);
  int readPiece(uint8_t* buffer, size_t& length);
  // Page bytes read so far, length words included.
  uint32_t pageBytesRead() const { return pageRead_; }

  // Page's whole data: its pieces joined; data ending before the image length
  // is kept and the rest counted in missingBytes.
  int readPageData(int page, TApfPageData& data);

 private:
  int readAt(uint64_t offset, void* dst, size_t size, size_t& got);

  int fd_ = -1;
  TApfFileHeader header_;
  // The page being read piece by piece.
  uint64_t piecePos_ = 0;
  uint32_t pageLength_ = 0;
  uint32_t pageRead_ = 0;
  bool records_ = false;
};

// Header check alone: opens, reads 64 bytes, compares the signature.
int readFaxHeader(const std::string& fileName, TApfFileHeader& header);
// Page N's header.
int readPageHeader(const std::string& fileName, int page, TApfPageHeader& header);

}  // namespace qvx
