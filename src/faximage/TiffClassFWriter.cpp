// Multi-page TIFF Class F through libtiff. libtiff codes the pages into
// memory (it reads back what it wrote while linking pages); the finished file
// then goes out through the buffered writer like every other output.
#include <algorithm>
#include <cstring>
#include <tiffio.h>

#include "common/ErrorTexts.h"
#include "faximage/ApfFormat.h"
#include "faximage/ImageWriters.h"

namespace qvx {
namespace {

// In-memory file that libtiff reads and writes through its client callbacks: `pos` is the one
// cursor all callbacks share, and `bytes` grows whenever a write goes past its end.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  size_t pos = 0;

  static MemoryFile& of(thandle_t h) { return *static_cast<MemoryFile*>(h); }
  static tmsize_t read(thandle_t h, void* dst, tmsize_t size) {
    MemoryFile& f = of(h);
    // The count is cut to the bytes left after `pos`, and is 0 when `pos` lies beyond the end. A
    // read near the end then returns a short count and never touches memory outside the vector.
    const size_t n = std::min(size_t(size), f.pos < f.bytes.size() ? f.bytes.size() - f.pos : 0);
    std::memcpy(dst, f.bytes.data() + f.pos, n);
    f.pos += n;
    return tmsize_t(n);
  }
  static tmsize_t write(thandle_t h, void* src, tmsize_t size) {
    MemoryFile& f = of(h);
    // A write that starts past the end first resizes the vector, which zero-fills any gap left by
    // an earlier seek. Example: size 100, pos 120, 8 bytes written gives size 128, with bytes 100
    // to 119 zero.
    if (f.pos + size_t(size) > f.bytes.size()) f.bytes.resize(f.pos + size_t(size));
    std::memcpy(f.bytes.data() + f.pos, src, size_t(size));
    f.pos += size_t(size);
    return size;
  }
  static toff_t seek(thandle_t h, toff_t offset, int whence) {
    MemoryFile& f = of(h);
    // The base is the cursor for SEEK_CUR, the size for SEEK_END, and 0 for SEEK_SET or any other
    // value.
    const toff_t base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? f.bytes.size() : 0;
    f.pos = size_t(base + offset);
    return f.pos;
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t h) { return of(h).bytes.size(); }
  // Returning 0 tells libtiff that the file cannot be mapped, so it uses the read callback
  // instead.
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
};

// Writes a multi-page TIFF Class F. Call create, then addPage once per page, then finish. `tif_`
// codes into `memory_`, and finish hands the whole buffer to `out_`.
class TiffClassFWriter : public TFaxDocumentWriter {
 public:
  // Reached with `tif_` set only when finish was not called; the coded pages are then dropped and
  // nothing is written to `out_`.
  ~TiffClassFWriter() override {
    if (tif_) TIFFClose(tif_);
  }

  int create(const std::string& fileName, int pageCount) override {
    pageCount_ = pageCount;
    // The output is opened before libtiff starts, so a bad file name fails before any page is
    // coded.
    if (int rc = out_.create(fileName)) return rc;
    // libtiff keeps `&memory_` as its handle, so the writer must stay at the same address while
    // `tif_` is open. The file name is used only in libtiff's messages.
    tif_ = TIFFClientOpen(fileName.c_str(), "w", &memory_, MemoryFile::read, MemoryFile::write, MemoryFile::seek,
                          MemoryFile::close, MemoryFile::size, MemoryFile::map, MemoryFile::unmap);
    return tif_ ? 0 : ecInsufficientMemory;
  }

  int addPage(const TMonoBitmap& page, uint16_t flags) override {
    // The coded width comes from the page flags, not from the bitmap. Each scanline is `width / 8`
    // bytes long.
    const int width = pageWidthForFlags(flags);
    const uint32_t rows = uint32_t(page.height);
    TIFFSetField(tif_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tif_, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif_, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif_, TIFFTAG_XRESOLUTION, 204.0f);
    // Horizontal resolution is always 204 per inch; vertical resolution is 196 lines per inch for
    // high-resolution pages, else 98.
    TIFFSetField(tif_, TIFFTAG_YRESOLUTION, (flags & pfHighRes) ? 196.0f : 98.0f);
    // The whole page goes into a single strip.
    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The page number counts from 0, and the total is the `pageCount` given to create.
    TIFFSetField(tif_, TIFFTAG_PAGENUMBER, uint16_t(pageNumber_), uint16_t(pageCount_));
    TIFFSetField(tif_, TIFFTAG_CLEANFAXDATA, CLEANFAXDATA_CLEAN);
    std::vector<uint8_t> row(size_t(width / 8));
    for (uint32_t y = 0; y < rows; ++y) {
      // Each row is cleared and then filled with at most as many bytes as both rows hold. A
      // narrower bitmap is padded with 0 bits (white under MINISWHITE), and a wider one is cut.
      // Example: 200 bitmap bytes in a 216-byte row leave 16 white bytes.
      std::fill(row.begin(), row.end(), 0);
      std::memcpy(row.data(), page.row(int(y)), std::min(row.size(), size_t(page.rowBytes)));
      if (TIFFWriteScanline(tif_, row.data(), y, 0) < 0) return ecDiskWriteError;
    }
    // Ends this page's directory so that the next addPage fills a new one.
    if (!TIFFWriteDirectory(tif_)) return ecDiskWriteError;
    ++pageNumber_;
    return 0;
  }

  int finish() override {
    // Closing writes the last directory into `memory_`, so it must come before `memory_.bytes` is
    // read.
    TIFFClose(tif_);
    tif_ = nullptr;
    int rc = out_.write(memory_.bytes.data(), memory_.bytes.size());
    if (rc == 0) return out_.close();
    // On a failed write the buffered output is aborted instead of closed, and the write's error is
    // returned.
    out_.abort();
    return rc;
  }

 private:
  TBufferedWriter out_;
  MemoryFile memory_;
  TIFF* tif_ = nullptr;
  int pageCount_ = 0;
  int pageNumber_ = 0;
};

}  // namespace

std::unique_ptr<TFaxDocumentWriter> makeTiffClassFWriter() { return std::make_unique<TiffClassFWriter>(); }

}  // namespace qvx
