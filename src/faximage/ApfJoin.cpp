/*
 * Joins APF files by reading each input's pages with TApfReader and writing them through one
 * TApfWriter. The sender ID and date come from the first input, and any error after create makes
 * the writer abort.
 */
#include "faximage/ApfJoin.h"

#include "faximage/ApfReader.h"
#include "faximage/ApfWriter.h"
#include "faximage/FaxErrors.h"

namespace qvx {
namespace {

int copyPages(TApfReader& in, TApfWriter& out) {
  uint8_t block[kApfBlockSize];
  for (int page = 1; page <= in.header().pageCount; ++page) {
    TApfPageHeader header;
    if (int rc = in.startPage(page, header)) return rc;
    if (int rc = out.beginPage(header.flags)) return rc;
    // On line-record pages each piece read is one record and goes to writeLineRecord; other pages
    // go to writeData as plain blocks.
    const bool records = header.flags & pfLengthWords;
    // The loop ends once the reader has used up the header's image length.
    while (in.pageBytesRead() < header.imageLength) {
      size_t length = 0;
      if (int rc = in.readPiece(block, length)) return rc;
      if (int rc = records ? out.writeLineRecord(block, length) : out.writeData(block, length)) return rc;
    }
    if (int rc = out.endPage()) return rc;
  }
  return 0;
}

int join(TApfWriter& out, const std::vector<std::string>& inNames) {
  for (size_t i = 0; i < inNames.size(); ++i) {
    TApfReader in;
    if (int rc = in.open(inNames[i])) return rc;
    if (i == 0) {
      out.setSenderId(in.header().senderId);
      out.setDateTime(in.header().dateTime);
    }
    // Checked before each input is copied, so the total never passes 65535 pages.
    if (int(out.pageCount()) + in.header().pageCount > kApfMaxPages) return ecTooManyPages;
    if (int rc = copyPages(in, out)) return rc;
  }
  return out.finish();
}

}  // namespace

int joinApfFiles(const std::string& outName, const std::vector<std::string>& inNames) {
  if (inNames.empty()) return ecBadArgument;
  TApfWriter out;
  if (int rc = out.create(outName)) return rc;
  const int rc = join(out, inNames);
  if (rc != 0) out.abort();
  return rc;
}

int appendApfFile(const std::string& destination, const std::string& source) {
  // The destination is listed first, so its sender ID and date are kept and its pages come before
  // the source's.
  return joinApfFiles(destination, {destination, source});
}

}  // namespace qvx
