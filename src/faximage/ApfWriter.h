#pragma once
// Writes an APF file incrementally: create, then for each page begin /
// coded data / end (or discard), and commit or finish. The converter, the
// joiner and the fax engine's receiver all write through it.
//
// A new file is written beside its name and put in place by finish(); any
// failure before that leaves no file behind (abort()). A file written in
// place (the receiver's) is on disk as of its last commit() and is kept by
// close().
#include <cstdint>
#include <string>

#include "faximage/ApfFormat.h"
#include "faximage/BufferedWriter.h"

namespace qvx {

class TApfWriter {
 public:
  using TMode = TBufferedWriter::TMode;

  // Creates the file with a header of no pages.
  int create(const std::string& fileName, TMode mode = TBufferedWriter::replaceWhenDone);
  // Starts a page with the given flags (pfHighRes, pfWide, pfLengthWords);
  // its header is written with image length 0 until endPage.
  int beginPage(uint16_t flags);
  // One line record (the 16-bit length and the coded bytes), for pages
  // with pfLengthWords.
  int writeLineRecord(const uint8_t* coded, size_t length);
  // Coded data as it comes, for pages without length words.
  int writeData(const uint8_t* data, size_t length);
  // Both refuse data that would make the page longer than maxPageLines()
  // lines and its end-of-page codes (-8082), and a page beyond the 65535th
  // is refused by beginPage (-8081).
  // Counts the page and rewrites its header with its image length.
  int endPage();
  // Drops the page being written: the file is cut back to its header.
  int discardPage();
  // The sender ID (cut to 20 characters) and the date and time of the file
  // header; without setDateTime the header gets the time of each commit.
  void setSenderId(const std::string& senderId) { header_.senderId = senderId.substr(0, kSenderIdLength); }
  void setDateTime(uint32_t dosDateTime) { fixedDateTime_ = dosDateTime; }
  // Rewrites the file header (page count, sender ID, date and time).
  int commit();
  // commit(), then close: the file is complete and in place.
  int finish();
  // Closes a file written in place, keeping what it holds.
  int close() { return out_.close(); }
  // Closes and deletes the file.
  void abort() { out_.abort(); }

  bool isOpen() const { return out_.isOpen(); }
  bool pageOpen() const { return pageOpen_; }
  uint16_t pageCount() const { return header_.pageCount; }
  const std::string& senderId() const { return header_.senderId; }

 private:
  int writePageHeader();
  int writeCoded(const uint8_t* data, size_t length);

  TBufferedWriter out_;
  TApfFileHeader header_;
  TApfPageHeader page_;
  int64_t pagePos_ = 0;
  bool pageOpen_ = false;
  int pageEols_ = 0;    // EOL codes written on the page
  int zeroBits_ = 0;    // 0 bits at the end of what was written (up to 11)
  uint32_t fixedDateTime_ = 0;
};

}  // namespace qvx
