#include "faximage/ApfWriter.h"

#include <algorithm>
#include <bit>
#include <ctime>

#include "faximage/FaxErrors.h"

namespace qvx {
namespace {

// EOLs that end a page beside its lines: a converter's end-of-page record
// holds seven, a received page's end six.
constexpr int kPageEndEols = 7;

}  // namespace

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
  pageEols_ = zeroBits_ = 0;
  return writePageHeader();
}

// Lines are counted by their EOL codes (eleven or more 0 bits, then a 1 bit;
// bits are stored least significant first). A byte completes at most one EOL:
// after its first 1 bit too few bits remain for eleven 0 bits.
int TApfWriter::writeCoded(const uint8_t* data, size_t length) {
  int eols = pageEols_, zeros = zeroBits_;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = data[i];
    if (b == 0) {
      zeros = std::min(zeros + 8, 11);
      continue;
    }
    if (zeros + std::countr_zero(b) >= 11) ++eols;
    zeros = std::countl_zero(b);
  }
  if (eols > maxPageLines(page_.flags) + kPageEndEols) return ecPageTooLong;
  if (int rc = out_.write(data, length)) return rc;
  pageEols_ = eols;
  zeroBits_ = zeros;
  page_.imageLength += uint32_t(length);
  return 0;
}

int TApfWriter::writeData(const uint8_t* data, size_t length) { return writeCoded(data, length); }

int TApfWriter::writeLineRecord(const uint8_t* coded, size_t length) {
  const uint8_t word[2] = {uint8_t(length), uint8_t(length >> 8)};
  if (int rc = out_.write(word, 2)) return rc;
  page_.imageLength += 2;
  return writeCoded(coded, length);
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
