#pragma once
// The TIFF fields of a one-bit fax page coded Group 3 one-dimensional, least
// significant bit first, white as 0: how the tests hand pages to libtiff, the
// independent codec they check ours against. Include only where libtiff is linked.
#include <cstdint>
#include <tiffio.h>

namespace qvx::test {

inline void setGroup3FaxFields(TIFF* tif, std::uint32_t width, std::uint32_t rows, std::uint32_t group3Options) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, group3Options);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
}

}  // namespace qvx::test
