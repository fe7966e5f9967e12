// PCX input: one monochrome run-length coded image, one page.
#include "faximage/InputReaders.h"
#include "faximage/PcxPage.h"

namespace qvx {
namespace {

class PcxReader : public TInputReader {
 public:
  int open(TConverterEngine& e, const std::string& fileName) override {
    if (int rc = loadInputFile(fileName, file_)) return rc;
    if (int rc = page_.open(e, file_, 0, file_.size())) return rc;
    // Progress counts only the image data, leaving out the 128-byte header.
    e.bytesToRead = int64_t(file_.size()) - 128;
    return 0;
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    morePages = false;
    // A single page, so morePages is always false; the page ends once the decoder runs out of
    // data.
    endOfPage = !page_.readLine(e, length);
    // bytesRead holds a file offset, so taking away the header matches bytesToRead.
    if (!endOfPage) e.bytesRead -= 128;
    return 0;
  }

  void close(TConverterEngine&) override { file_.clear(); }

 private:
  std::vector<uint8_t> file_;
  TPcxPage page_;
};

}  // namespace

std::unique_ptr<TInputReader> makePcxReader() { return std::make_unique<PcxReader>(); }

}  // namespace qvx
