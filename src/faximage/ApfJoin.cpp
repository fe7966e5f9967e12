#include "faximage/ApfJoin.h"

#include <filesystem>

#include "faximage/ApfReader.h"
#include "faximage/ApfWriter.h"
#include "faximage/FaxErrors.h"

namespace qvx {

int joinApfFiles(const std::string& outName, const std::vector<std::string>& inNames) {
  if (inNames.empty()) return ecBadArgument;
  std::error_code ec;
  for (const std::string& in : inNames)
    if (std::filesystem::equivalent(in, outName, ec)) return ecBadArgument;  // would read its own output
  TApfWriter out;
  if (int rc = out.create(outName)) return rc;
  std::string senderId;
  int total = 0;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < inNames.size(); ++i) {
    TApfReader reader;
    int rc = reader.open(inNames[i]);
    if (rc == 0 && i == 0) senderId = reader.header().senderId;
    if (rc == 0 && total + reader.header().pageCount > 65535) rc = ecBadArgument;
    for (int page = 1; rc == 0 && page <= reader.header().pageCount; ++page) {
      TApfPageHeader header;
      rc = reader.readRawPage(page, header, bytes);
      if (rc == 0) rc = out.writeRawPage(header, bytes.data(), bytes.size());
    }
    if (rc != 0) {
      out.abort();
      return rc;
    }
    total += reader.header().pageCount;
  }
  if (int rc = out.finish(senderId)) {
    out.abort();
    return rc;
  }
  return 0;
}

}  // namespace qvx
