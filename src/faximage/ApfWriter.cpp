#include "faximage/ApfWriter.h"

#include "faximage/T4Encoder.h"

namespace qvx {

int TApfWriter::create(const std::string& fileName) {
  header_ = TApfFileHeader{};
  pageOpen_ = false;
  if (int rc = out_.create(fileName)) return rc;
  TApfFileHeader blank;
  blank.senderId.clear();
  auto bytes = encodeFileHeader(blank);
  std::fill(bytes.begin() + 6, bytes.begin() + 32, 0);  // nothing but signature and offset yet
  return out_.write(bytes.data(), bytes.size());
}

int TApfWriter::beginPage(bool highRes, int pageWidth) {
  page_ = TApfPageHeader{};
  page_.flags = pfLengthWords | (highRes ? pfHighRes : 0) | (pageWidth == kWideWidth ? pfWide : 0);
  pagePos_ = out_.position();
  pageOpen_ = true;
  auto bytes = encodePageHeader(page_);
  return out_.write(bytes.data(), bytes.size());
}

int TApfWriter::writeLineRecord(const uint8_t* coded, size_t length) {
  uint8_t word[2] = {uint8_t(length), uint8_t(length >> 8)};
  if (int rc = out_.write(word, 2)) return rc;
  if (int rc = out_.write(coded, length)) return rc;
  page_.imageLength += uint32_t(2 + length);
  return 0;
}

int TApfWriter::endPage() {
  uint8_t codes[16];
  size_t n = buildPageEndCodes(codes);
  if (int rc = writeLineRecord(codes, n)) return rc;
  header_.pageCount++;
  pageOpen_ = false;
  auto bytes = encodePageHeader(page_);
  if (int rc = out_.seek(pagePos_)) return rc;
  if (int rc = out_.write(bytes.data(), bytes.size())) return rc;
  return out_.seekEnd();
}

int TApfWriter::writeRawPage(const TApfPageHeader& header, const uint8_t* data, size_t length) {
  TApfPageHeader h = header;
  h.imageLength = uint32_t(length);
  auto bytes = encodePageHeader(h);
  if (int rc = out_.write(bytes.data(), bytes.size())) return rc;
  if (int rc = out_.write(data, length)) return rc;
  header_.pageCount++;
  return 0;
}

int TApfWriter::finish(const std::string& senderId) {
  header_.senderId = senderId.substr(0, kSenderIdLength);
  header_.dateTime = dosDateTime(std::time(nullptr));
  auto bytes = encodeFileHeader(header_);
  if (int rc = out_.seek(0)) return rc;
  if (int rc = out_.write(bytes.data(), bytes.size())) return rc;
  if (int rc = out_.seekEnd()) return rc;
  return out_.close();
}

}  // namespace qvx
