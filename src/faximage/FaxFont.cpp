/*
 * Expands the built-in bitmap font into a 256-glyph array and draws one pixel row of a string from
 * it into a raster line. loadBuiltinFont must fill the glyphs before renderTextRow reads them.
 */
#include "faximage/FaxFont.h"

#include <cstring>

#include "faximage/FaxErrors.h"

namespace qvx {

int loadBuiltinFont(int bytesPerGlyph, bool highRes, TFaxFontGlyphs& font) {
  int offset = 0;
  // 16 bytes per glyph are 8 rows of 2 bytes, 12 pixels wide; 48 bytes are 16 rows of 3, 20 wide,
  // stored after the 4096 bytes (256 × 16) of the first set.
  if (bytesPerGlyph == 16) {
    font.glyphWidth = 12;
    font.rows = 8;
    font.rowBytes = 2;
  } else if (bytesPerGlyph == 48) {
    font.glyphWidth = 20;
    font.rows = 16;
    font.rowBytes = 3;
    offset = 4096;
  } else {
    return ecFontFileNotFound;
  }
  const int repeat = highRes ? 2 : 1;
  font.bytesPerGlyph = bytesPerGlyph * repeat;
  font.data.assign(size_t(font.bytesPerGlyph) * 256, 0);
  for (int c = 0; c < 256; ++c) {
    const uint8_t* src = kFaxFontData + offset + c * bytesPerGlyph;
    uint8_t* dst = font.data.data() + size_t(c) * size_t(font.bytesPerGlyph);
    for (int r = 0; r < font.rows; ++r)
      for (int k = 0; k < repeat; ++k)
        std::memcpy(dst + (r * repeat + k) * font.rowBytes, src + r * font.rowBytes, size_t(font.rowBytes));
  }
  font.rows *= repeat;
  return 0;
}

int renderTextRow(const TFaxFontGlyphs& font, const std::string& text, int row, uint8_t* raster) {
  if (row < 1 || row > font.rows || text.empty()) return 0;
  int x = 0;
  for (unsigned char c : text) {
    const uint8_t* glyph = font.data.data() + size_t(c) * size_t(font.bytesPerGlyph) + (row - 1) * font.rowBytes;
    // The glyph row as a 24-bit number, its first pixel in bit 23.
    uint32_t bits = (uint32_t(glyph[0]) << 16) | (uint32_t(glyph[1]) << 8) | (font.rowBytes > 2 ? glyph[2] : 0);
    // Keeps only the glyph's leading glyphWidth bits; at width 12 the low 12 bits are cleared.
    bits &= ~((1u << (24 - font.glyphWidth)) - 1);
    if (bits) {
      // Place it at pixel x: spread over up to four raster bytes.
      const int byte = x >> 3, shift = x & 7;
      const uint32_t placed = bits >> shift;  // first pixel now at bit 23 - shift
      raster[byte] |= uint8_t(placed >> 16);
      raster[byte + 1] |= uint8_t(placed >> 8);
      raster[byte + 2] |= uint8_t(placed);
      // At x = 13 the byte is 1 and the shift is 5; the five bits shifted out of placed go into
      // byte 4 as bits << 3.
      if (shift) raster[byte + 3] |= uint8_t((bits << (8 - shift)) & 0xFF);
    }
    x += font.glyphWidth;
  }
  // Bytes covered: 10 glyphs of 12 pixels give 120 pixels, which is 15 bytes.
  return (x + 7) / 8;
}

}  // namespace qvx
