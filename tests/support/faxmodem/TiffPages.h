#pragma once
// Fax pages as plain bitmaps, and TIFF files of them through libtiff (an
// independent T.4 codec): what the spandsp terminal sends and receives.
#include <cstdint>
#include <string>
#include <vector>

namespace qvx::test {

// One page: rows of width pixels, leftmost pixel in the top bit of each
// row's first byte, a set bit black.
struct Bitmap {
  int width = 1728;
  int height = 0;
  bool fine = true;  // 196 rows per inch (else 98)
  std::vector<std::uint8_t> bits;
  int rowBytes() const { return (width + 7) / 8; }
  bool pixel(int x, int y) const { return bits[size_t(y) * size_t(rowBytes()) + size_t(x / 8)] & (0x80 >> (x % 8)); }
  void set(int x, int y) { bits[size_t(y) * size_t(rowBytes()) + size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8)); }
  bool operator==(const Bitmap&) const = default;
};

// A test page with some structure: a frame, stripes and a text-like block
// pattern that differs with seed.
Bitmap makeTestPage(int height, bool fine, int seed);

// Writes the pages as a multi-page T.4 (MH) TIFF file; false on failure.
bool writeTiff(const std::string& path, const std::vector<Bitmap>& pages);
// Reads every page of a TIFF file; empty when the file cannot be read.
std::vector<Bitmap> readTiff(const std::string& path);
// Writes one page as a PBM (P4) file.
bool writePbm(const std::string& path, const Bitmap& page);

}  // namespace qvx::test
