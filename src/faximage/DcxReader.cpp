// DCX input: up to 1024 PCX images, one fax page each.
#include <algorithm>

#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"
#include "faximage/PcxPage.h"

namespace qvx {
namespace {

// A DCX file must start with this value, read little-endian.
constexpr uint32_t kDcxMagic = 987654321;

class DcxReader : public TInputReader {
 public:
  int open(TConverterEngine& e, const std::string& fileName) override {
    if (int rc = loadInputFile(fileName, file_)) return rc;
    auto get32 = [&](size_t at) {
      return uint32_t(file_[at] | (file_[at + 1] << 8) | (file_[at + 2] << 16) | (uint32_t(file_[at + 3]) << 24));
    };
    if (file_.size() < 8 || get32(0) != kDcxMagic) return ecBadGraphicsFormat;
    offsets_.clear();
    // Four-byte entries start at byte 4; the table ends at a zero entry, after 1024 entries or at
    // the end of the file.
    for (size_t i = 0; i < 1024 && 4 + i * 4 + 4 <= file_.size(); ++i) {
      const uint32_t offset = get32(4 + i * 4);
      if (offset == 0) break;
      offsets_.push_back(offset);
    }
    if (offsets_.empty()) return ecBadGraphicsFormat;
    // A page runs to the next page's offset in ascending order, the last to the end.
    std::vector<uint32_t> sorted = offsets_;
    std::sort(sorted.begin(), sorted.end());
    ends_.clear();
    e.bytesToRead = 0;
    for (uint32_t offset : offsets_) {
      // upper_bound skips equal offsets, so duplicates share one end: offsets 300 and 100 in a
      // 500-byte file end at 500 and 300, and bytesToRead is 2 × (200 − 128) = 144.
      auto next = std::upper_bound(sorted.begin(), sorted.end(), offset);
      const size_t end = next == sorted.end() ? file_.size() : *next;
      ends_.push_back(end);
      e.bytesToRead += std::max<int64_t>(0, int64_t(end) - int64_t(offset) - 128);
    }
    page_ = 0;
    done_ = 0;
    return pcx_.open(e, file_, offsets_[0], ends_[0]);
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    if (pcx_.readLine(e, length)) {
      // Takes the bytesRead that pcx_ left as a file position and turns it into progress over all
      // pages: earlier pages' counted bytes plus this page's bytes beyond offset + 128.
      e.bytesRead = done_ + (e.bytesRead - int64_t(offsets_[page_]) - 128);
      endOfPage = false;
      return 0;
    }
    endOfPage = true;
    // Counts the finished page exactly as open counted it into bytesToRead.
    done_ += std::max<int64_t>(0, int64_t(ends_[page_]) - int64_t(offsets_[page_]) - 128);
    morePages = ++page_ < offsets_.size();
    if (morePages) return pcx_.open(e, file_, offsets_[page_], ends_[page_]);
    return 0;
  }

  void close(TConverterEngine&) override { file_.clear(); }

 private:
  std::vector<uint8_t> file_;
  std::vector<uint32_t> offsets_;
  std::vector<size_t> ends_;
  size_t page_ = 0;
  int64_t done_ = 0;
  TPcxPage pcx_;
};

}  // namespace

std::unique_ptr<TInputReader> makeDcxReader() { return std::make_unique<DcxReader>(); }

}  // namespace qvx
