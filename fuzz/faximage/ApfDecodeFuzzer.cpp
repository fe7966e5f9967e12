// Any bytes as an APF file: page walking, decoding, page images, the writers
// and joining.
#include <unistd.h>

#include "FuzzFile.h"
#include "faximage/ApfJoin.h"
#include "faximage/ApfReader.h"
#include "faximage/UnpackerEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = fuzzFile(data, size, "APF");
  qvx::TApfFileHeader header;
  // An unreadable header ends the run, since the page loop needs its page count.
  if (qvx::readFaxHeader(name, header) != 0) return 0;
  qvx::TUnpackerEngine engine;
  // Settings vary with the input length; for example, size 10 gives 6 and 1.
  engine.setWhitespace(size % 7 + 3, size % 3);
  if (size % 2) engine.setFlags(qvx::ufHalfWidth);
  // At most four pages are decoded, and a page count of zero or less skips the loop.
  for (int page = 1; page <= std::min<int>(header.pageCount, 4); ++page) {
    qvx::TMonoBitmap image;
    // Even pages pass true and odd pages false.
    engine.decodePageToImage(name, page, page % 2 == 0, image);
    if (page == 1) engine.writePagePcx(name, name + ".pcx", page);
    if (page == 1) engine.writePagesTiff(name, name + ".tif", 1, 1);
  }
  // Scaling is set after the loop, so only this last decode uses it.
  engine.setScaling(3, 2, 1, 3);
  qvx::TMonoBitmap scaled;
  engine.decodePageToImage(name, 1, false, scaled);
  // The input is joined with itself.
  qvx::joinApfFiles(name + ".joined", {name, name});
  return 0;
}
