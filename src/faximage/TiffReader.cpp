// TIFF input through libtiff: every page of a bilevel TIFF, uncompressed,
// PackBits or CCITT (Modified Huffman, Group 3 one- and two-dimensional,
// Group 4), in either byte order and fill order. Reduced-resolution images
// (thumbnails) are skipped. Other compressions and depths are refused.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "common/ErrorTexts.h"
#include "faximage/FaxErrors.h"
#include "faximage/InputReaders.h"

namespace qvx {
namespace {

// libtiff reads the file from memory (the input may be standard input).
struct MemoryFile {
  // Points at the reader's `file_` and does not own it.
  const std::vector<uint8_t>* bytes;
  uint64_t pos = 0;
};

tmsize_t memRead(thandle_t h, void* dst, tmsize_t n) {
  auto* m = static_cast<MemoryFile*>(h);
  const uint64_t size = m->bytes->size();
  // `min(pos, size)` keeps the subtraction from wrapping when `pos` is past the end; such a read
  // gives 0 bytes.
  const uint64_t k = std::min<uint64_t>(uint64_t(n), size - std::min(m->pos, size));
  if (k) std::memcpy(dst, m->bytes->data() + m->pos, k);
  m->pos += k;
  return tmsize_t(k);
}
// The input is read-only: every write reports 0 bytes.
tmsize_t memWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes->size();
  // `pos` may move past the end; reads there return 0.
  m->pos = base + off;
  return m->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}
// Serves as both the error and the warning handler, so libtiff prints nothing.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }  // messages are not shown

// Cap on any single allocation by libtiff: 64 << 20 = 67,108,864 bytes.
constexpr tmsize_t kMaxAllocation = 64 << 20;

// open checks every page and totals the bytes to read. Each readLine then gives one row of the
// current page, and when that page's rows run out it moves to the next page.
class TiffReader : public TInputReader {
 public:
  ~TiffReader() override { closeTiff(); }

  int open(TConverterEngine& e, const std::string& fileName) override {
    closeTiff();
    // The whole input is loaded into `file_`, and libtiff reads only from there.
    if (int rc = loadInputFile(fileName, file_)) return rc;
    // A TIFF starts with "II" or "MM" and needs at least 8 bytes for its header.
    if (file_.size() < 8 || !((file_[0] == 'I' && file_[1] == 'I') || (file_[0] == 'M' && file_[1] == 'M')))
      return ecBadGraphicsFormat;
    // `memory_` points into `file_`, so `file_` must not change while `tif_` is open.
    memory_ = {&file_, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
    // Mode "r" reads and "m" turns off memory mapping.
    tif_ = TIFFClientOpenExt("input", "rm", &memory_, memRead, memWrite, memSeek, memClose, memSize, memMap,
                             memUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif_) return ecBadGraphicsFormat;
    // Bytes to read: the rows of every page, found by walking the directories once.
    int64_t total = 0;
    int pages = 0;
    // The do-while checks the first directory before any TIFFReadDirectory. `continue` jumps to
    // the loop condition, so reduced images are neither checked nor counted.
    do {
      if (!isPage()) continue;
      if (int rc = checkImage()) return rc;
      // Bytes per page are row bytes times rows. Example: width 1728 gives 216 bytes, and 2200
      // rows give 475,200 bytes.
      total += int64_t(rowBytes_) * length_;
      ++pages;
    } while (pages < kMaxPages && TIFFReadDirectory(tif_));
    // Rewinds to directory 0. If that is a reduced image, nextPage moves on to the first real
    // page.
    if (pages == 0 || !TIFFSetDirectory(tif_, 0) || !(isPage() || nextPage())) return ecBadGraphicsFormat;
    page_ = 0;
    e.bytesToRead = total;
    e.bytesRead = 0;
    return startPage(e);
  }

  int readLine(TConverterEngine& e, int& length, bool& endOfPage, bool& morePages) override {
    morePages = false;
    if (row_ >= length_) {
      endOfPage = true;
      // Once the rows are used up, `morePages` says whether another page begins. That page is set
      // up only in that case, because the inner `if` belongs to the outer one.
      morePages = nextPage();
      if (morePages)
        if (int rc = startPage(e)) return rc;
      return 0;
    }
    if (TIFFReadScanline(tif_, rowBuffer_.data(), row_, 0) < 0) return ecBadGraphicsFormat;
    // Rows not stored as MINISWHITE are inverted so that, as in MINISWHITE, a set bit is black.
    if (photometric_ != PHOTOMETRIC_MINISWHITE) {
      static const uint8_t kMask[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
      for (uint64_t i = 0; i < rowBytes_; ++i) rowBuffer_[i] = uint8_t(~rowBuffer_[i]);
      // Inverting sets the padding bits past the width; the mask keeps only the first `width % 8`
      // bits of the last byte, or all of them when the width is a multiple of 8. Example: width
      // 1725 gives 1725 % 8 = 5, so 0xF8.
      rowBuffer_[rowBytes_ - 1] &= kMask[width_ % 8];
    }
    // At most `rowRoom()` bytes are copied, and a negative room counts as 0.
    const size_t n = std::min<size_t>(rowBytes_, size_t(std::max(0, e.rowRoom())));
    std::memcpy(e.rowTarget(), rowBuffer_.data(), n);
    length = int(n) + e.centerOffset;
    ++row_;
    // Progress counts the whole row even when the copy was cut, matching the total summed in open.
    e.bytesRead += int64_t(rowBytes_);
    return 0;
  }

  void close(TConverterEngine&) override {
    closeTiff();
    // `file_` is cleared only after `tif_` is closed, since `memory_` points into it.
    file_.clear();
  }

 private:
  static constexpr int kMaxPages = 65535;

  void closeTiff() {
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
  }

  // Thumbnails and other reduced images are not pages of the document.
  bool isPage() {
    uint32_t type = 0;
    // A directory counts as a page unless it has SUBFILETYPE with the reduced-image bit set; a
    // missing tag means a page.
    return !(TIFFGetField(tif_, TIFFTAG_SUBFILETYPE, &type) && (type & FILETYPE_REDUCEDIMAGE));
  }

  // The current directory's image: one bit per pixel in strips, a compression we read.
  int checkImage() {
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    // A missing PHOTOMETRIC tag is treated as MINISWHITE.
    if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width_) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &length_))
      return ecBadGraphicsFormat;
    // Only one bit and one sample per pixel. Tiled images are refused because rows are read with
    // TIFFReadScanline.
    if (bits != 1 || samples != 1 || TIFFIsTiled(tif_)) return ecBadGraphicsFormat;
    switch (compression) {
      case COMPRESSION_NONE:
      case COMPRESSION_PACKBITS:
      case COMPRESSION_CCITTRLE:
      case COMPRESSION_CCITTRLEW:
      case COMPRESSION_CCITTFAX3:
      case COMPRESSION_CCITTFAX4: break;
      default: return ecBadGraphicsFormat;
    }
    if (width_ == 0 || width_ > kMaxImageWidth) return ecBadGraphicsFormat;
    photometric_ = photometric;
    // Rounds up to whole bytes: width 1725 gives 216.
    rowBytes_ = (uint64_t(width_) + 7) / 8;
    return 0;
  }

  int startPage(TConverterEngine& e) {
    if (int rc = checkImage()) return rc;
    // TIFFReadScanline fills as many bytes as libtiff's scanline size, so the buffer is at least
    // that long.
    rowBuffer_.assign(std::max<uint64_t>(rowBytes_, uint64_t(TIFFScanlineSize64(tif_))), 0);
    // The engine's layout is decided anew for each page from that page's width.
    e.decideImageLayout(width_);
    row_ = 0;
    return 0;
  }

  // Moves to the next page's directory; false after the last.
  bool nextPage() {
    while (TIFFReadDirectory(tif_))
      if (isPage()) return ++page_ < kMaxPages;
    return false;
  }

  std::vector<uint8_t> file_;
  MemoryFile memory_{};
  TIFF* tif_ = nullptr;
  std::vector<uint8_t> rowBuffer_;
  uint32_t width_ = 0, length_ = 0, row_ = 0;
  uint16_t photometric_ = PHOTOMETRIC_MINISWHITE;
  uint64_t rowBytes_ = 0;
  int page_ = 0;
};

}  // namespace

std::unique_ptr<TInputReader> makeTiffReader() { return std::make_unique<TiffReader>(); }

}  // namespace qvx
