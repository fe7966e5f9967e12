#pragma once
// Writes an APF file: create, then for each page begin / line records / end,
// then finish. Any failure leaves no file behind (abort()).
#include <cstdint>
#include <string>

#include "faximage/ApfFormat.h"
#include "faximage/BufferedWriter.h"

namespace qvx {

class TApfWriter {
 public:
  int create(const std::string& fileName);
  // Writes a page header flagged pfLengthWords (+ pfHighRes, + pfWide for 2048).
  int beginPage(bool highRes, int pageWidth);
  // One line record: the 16-bit length and the coded bytes.
  int writeLineRecord(const uint8_t* coded, size_t length);
  // The end-of-page record, then the page header is rewritten with its length.
  int endPage();
  // Writes raw page data with a given header (used when joining files).
  int writeRawPage(const TApfPageHeader& header, const uint8_t* data, size_t length);
  // Sender ID (cut to 20 characters), current date and time, header rewritten.
  int finish(const std::string& senderId);
  void abort() { out_.abort(); }
  bool pageOpen() const { return pageOpen_; }
  uint16_t pageCount() const { return header_.pageCount; }

 private:
  TBufferedWriter out_;
  TApfFileHeader header_;
  TApfPageHeader page_;
  int64_t pagePos_ = 0;
  bool pageOpen_ = false;
};

}  // namespace qvx
