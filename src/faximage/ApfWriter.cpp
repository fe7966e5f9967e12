#include "faximage/ApfWriter.h"

#include <algorithm>
#include <ctime>

#include "faximage/FaxErrors.h"

namespace qvx {

int TApfWriter::create(const std::string& fileName, TMode mode) {
  header_ = TApfFileHeader{};
  pageOpen_ = false;
  fixedDateTime_ = 0;
  if (int rc = out_.create(fileName, mode)) return rc;
  auto bytes = encodeFileHeader(header_);
  std::fill(bytes.begin() + 6, bytes.begin() + 32, 0);  // nothing but signature and offset yet
  return out_.write(bytes.data(), bytes.size());
}

int TApfWriter::writePageHeader() {
  const auto bytes = encodePageHeader(page_);
  return out_.write(bytes.data(), bytes.size());
}

int TApfWriter::beginPage(uint16_t flags) {
  if (!out_.isOpen()) return ecFileNotOpen;
  if (header_.pageCount >= kApfMaxPages) return ecTooManyPages;
  page_ = TApfPageHeader{0, flags};
  pagePos_ = out_.position();
  pageOpen_ = true;
  return writePageHeader();
}

int TApfWriter::writeData(const uint8_t* data, size_t length) {
  if (int rc = out_.write(data, length)) return rc;
  page_.imageLength += uint32_t(length);
  return 0;
}

int TApfWriter::writeLineRecord(const uint8_t* coded, size_t length) {
  const uint8_t word[2] = {uint8_t(length), uint8_t(length >> 8)};
  if (int rc = writeData(word, 2)) return rc;
  return writeData(coded, length);
}

int TApfWriter::endPage() {
  if (!pageOpen_) return 0;
  pageOpen_ = false;
  header_.pageCount++;
  if (int rc = out_.seek(pagePos_)) return rc;
  if (int rc = writePageHeader()) return rc;
  return out_.seekEnd();
}

int TApfWriter::discardPage() {
  if (!pageOpen_) return 0;
  pageOpen_ = false;
  return out_.truncate(pagePos_);
}

int TApfWriter::commit() {
  header_.dateTime = fixedDateTime_ ? fixedDateTime_ : dosDateTime(std::time(nullptr));
  const auto bytes = encodeFileHeader(header_);
  if (int rc = out_.seek(0)) return rc;
  if (int rc = out_.write(bytes.data(), bytes.size())) return rc;
  return out_.seekEnd();
}

int TApfWriter::finish() {
  if (int rc = commit()) return rc;
  return out_.close();
}

}  // namespace qvx
