/*
 * Moves fax pages between the in-memory Bitmap and files. It builds repeatable test patterns,
 * writes and reads multi-page TIFF through libtiff, and writes one page as a raw PBM. A Bitmap
 * packs one bit per pixel, with a set bit meaning black. Rows therefore copy to and from TIFF
 * scanlines and the P4 raster byte for byte. readTiff inverts the bytes of files that mark black
 * as zero, so a bit keeps the same meaning after reading.
 */
#include "faxmodem/TiffPages.h"

#include <tiffio.h>

#include "support/TiffFax.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace qvx::test {

Bitmap makeTestPage(int height, bool fine, int seed) {
  Bitmap page;
  page.height = height;
  page.fine = fine;
  // Every pixel starts white. At the default width of 1728, rowBytes is 216, so a 300-row page
  // takes 64800 bytes.
  page.bits.assign(size_t(page.rowBytes()) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const bool frame = x < 8 || x >= page.width - 8 || y < 4 || y >= height - 4;
      // Each seed picks every fifth 16-row band. For example, seed 2 gives rows 32–47, 112–127 and
      // so on, and each band fills 40 of every 64 columns.
      const bool stripe = (y / 16) % 5 == seed % 5 && x % 64 < 40;
      // The block pattern only covers rows 101–399, so pages of 101 rows or fewer get none of it.
      const bool block = y > 100 && y < 400 && ((x / 24 + y / 40 + seed) % 7 == 0);
      if (frame || stripe || block) page.set(x, y);
    }
  }
  return page;
}

bool writeTiff(const std::string& path, const std::vector<Bitmap>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  bool ok = true;
  for (size_t p = 0; p < pages.size() && ok; ++p) {
    const Bitmap& page = pages[p];
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    setGroup3FaxFields(tif, std::uint32_t(page.width), std::uint32_t(page.height), 0);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
    // Fine pages are tagged 196 rows per inch and normal pages 98; readTiff turns this back into
    // the fine flag.
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, page.fine ? 196.0f : 98.0f);
    // Page numbers start at zero and carry the total count.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, int(p), int(pages.size()));
    std::vector<std::uint8_t> row(size_t(page.rowBytes()));
    for (int y = 0; y < page.height && ok; ++y) {
      std::copy_n(page.bits.begin() + std::ptrdiff_t(y) * page.rowBytes(), page.rowBytes(), row.begin());
      ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) >= 0;
    }
    // Each page becomes its own directory. A failed scanline skips the directory write and stops
    // the loop, and the file is still closed.
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

std::vector<Bitmap> readTiff(const std::string& path) {
  std::vector<Bitmap> pages;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return pages;
  do {
    std::uint32_t width = 0, height = 0;
    // If a tag is missing, these defaults apply: the page counts as fine and zero counts as white.
    float yres = 196.0f;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    Bitmap page;
    page.width = int(width);
    page.height = int(height);
    // The 150 threshold splits 196 (fine) from 98 (normal).
    page.fine = yres > 150.0f;
    page.bits.assign(size_t(page.rowBytes()) * height, 0);
    // The buffer is sized by libtiff's scanline size, but only the first rowBytes bytes of each
    // row are copied.
    std::vector<std::uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
        TIFFClose(tif);
        // One unreadable row throws away every page read so far, so the caller gets either all
        // pages or none.
        return {};
      }
      for (int i = 0; i < page.rowBytes(); ++i) {
        std::uint8_t b = row[size_t(i)];
        if (photometric == PHOTOMETRIC_MINISBLACK) b = std::uint8_t(~b);
        page.bits[size_t(y) * size_t(page.rowBytes()) + size_t(i)] = b;
      }
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

bool writePbm(const std::string& path, const Bitmap& page) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  // P4 holds a header and then packed rows with 1 as black, which is the Bitmap's own layout, so
  // bits is written as it is.
  std::fprintf(f.get(), "P4\n%d %d\n", page.width, page.height);
  return std::fwrite(page.bits.data(), 1, page.bits.size(), f.get()) == page.bits.size();
}

}  // namespace qvx::test
