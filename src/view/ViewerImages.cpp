/*
 * Turns decoded fax pages into QImages: PageImage copies packed rows into a one-bit image,
 * RotatePage turns it pixel by pixel, and ShrinkPage averages pixel blocks into 8-bit grey levels
 * coloured by GreyRamp. All read Format_Mono rows, with the leftmost pixel in the high bit and set
 * bits white. None keeps state; each returns a new image, or a null one on bad input or failed
 * allocation.
 */
#include "view/ViewerImages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qvx {

QImage PageImage(const TMonoBitmap& bitmap, QColor foreground, QColor background) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
  if (image.isNull()) return {};
  // Copies only as many bytes as both the bitmap row and the image line hold, so neither is
  // overrun when their paddings differ.
  const int bytes = std::min<int>(bitmap.rowBytes, int(image.bytesPerLine()));
  for (int y = 0; y < bitmap.height; ++y) std::memcpy(image.scanLine(y), bitmap.row(y), size_t(bytes));
  image.setColorTable({foreground.rgb(), background.rgb()});
  return image;
}

namespace {

// Pixel x lies in byte x/8 at bit 7 - x%8: x = 10 is bit 5 of byte 1. Clearing the bit gives the
// pixel index 0, black.
inline bool bitAt(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void clearBit(uchar* row, int x) { row[x >> 3] &= uchar(~(0x80 >> (x & 7))); }

}  // namespace

QImage RotatePage(const QImage& page, int quarterTurns) {
  // Brings any count into 0..3, negatives included: -1 becomes 3 and 5 becomes 1.
  quarterTurns = ((quarterTurns % 4) + 4) % 4;
  if (quarterTurns == 0 || page.isNull()) return page;
  const int w = page.width(), h = page.height();
  const bool quarter = quarterTurns != 2;
  QImage out(quarter ? h : w, quarter ? w : h, QImage::Format_Mono);
  if (out.isNull()) return {};
  out.setColorTable(page.colorTable());
  out.fill(1);  // white; only black pixels are written below
  const int fullBytes = w / 8;
  for (int y = 0; y < h; ++y) {
    const uchar* row = page.constScanLine(y);
    for (int b = 0; b < (w + 7) / 8; ++b) {
      // Only whole bytes are skipped; the partial last byte is always read bit by bit, and x stops
      // at w so its padding bits never reach the output.
      if (row[b] == 0xFF && b < fullBytes) continue;  // eight white pixels
      for (int x = b * 8; x < std::min(w, b * 8 + 8); ++x) {
        if (bitAt(row, x)) continue;
        switch (quarterTurns) {
          case 1: clearBit(out.scanLine(x), h - 1 - y); break;
          case 2: clearBit(out.scanLine(h - 1 - y), w - 1 - x); break;
          case 3: clearBit(out.scanLine(w - 1 - x), y); break;
        }
      }
    }
  }
  return out;
}

QList<QRgb> GreyRamp(QColor foreground, QColor background) {
  QList<QRgb> ramp(256);
  for (int i = 0; i < 256; ++i) {
    auto mix = [i](int f, int b) { return (f * (255 - i) + b * i + 127) / 255; };
    ramp[i] = qRgb(mix(foreground.red(), background.red()), mix(foreground.green(), background.green()),
                   mix(foreground.blue(), background.blue()));
  }
  return ramp;
}

namespace {

// Set bits of each byte value.
constexpr std::array<uint8_t, 256> kBitCount = [] {
  std::array<uint8_t, 256> counts{};
  for (int v = 0; v < 256; ++v)
    for (int bit = 0; bit < 8; ++bit) counts[size_t(v)] += uint8_t((v >> bit) & 1);
  return counts;
}();

// For each target cell along one axis, the source range [from, to) it covers.
std::vector<std::pair<int, int>> cellRanges(int source, int target, uint32_t mult, uint32_t div) {
  std::vector<std::pair<int, int>> ranges(static_cast<size_t>(target));
  for (int t = 0; t < target; ++t) {
    // Cell t starts at t*div/mult rounded down; the clamps give every cell at least one pixel
    // inside the source. Source 10 at 1/3 gives three cells [0,3), [3,6), [6,9), leaving pixel 9
    // out; enlarging at 2/1 gives cell 0 the range [0,0), widened to [0,1).
    int from = int(int64_t(t) * div / mult);
    int to = int(int64_t(t + 1) * div / mult);
    from = std::min(from, source - 1);
    to = std::clamp(to, from + 1, source);
    ranges[size_t(t)] = {from, to};
  }
  return ranges;
}

}  // namespace

QImage ShrinkPage(const QImage& page, uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv,
                  QColor foreground, QColor background) {
  if (page.isNull() || !hMult || !hDiv || !vMult || !vDiv) return {};
  const int w = page.width(), h = page.height();
  const int tw = int(int64_t(w) * hMult / hDiv), th = int(int64_t(h) * vMult / vDiv);
  if (tw <= 0 || th <= 0) return {};
  QImage out(tw, th, QImage::Format_Indexed8);
  if (out.isNull()) return {};
  out.setColorTable(GreyRamp(foreground, background));
  const auto cols = cellRanges(w, tw, hMult, hDiv);
  const auto rows = cellRanges(h, th, vMult, vDiv);
  // Each source byte's share of each target column it touches (a bit mask),
  // so a row is summed byte by byte with popcounts; bytes of eight white
  // pixels (most of a fax) cost nothing.
  struct Share {
    int column;
    unsigned mask;
  };
  const int rowBytes = (w + 7) / 8;
  std::vector<std::vector<Share>> shares(static_cast<size_t>(rowBytes));
  // A cell narrower than a byte makes that byte feed several columns: cell [6,9) takes mask 0x03
  // of byte 0 and 0x80 of byte 1. Masks stop at the cell's end, never past w, so padding bits
  // never count as ink.
  for (int tx = 0; tx < tw; ++tx) {
    const auto [x0, x1] = cols[size_t(tx)];
    for (int b = x0 / 8; b <= (x1 - 1) / 8; ++b) {
      unsigned mask = 0;
      for (int x = std::max(x0, b * 8); x < std::min(x1, b * 8 + 8); ++x) mask |= 0x80u >> (x - b * 8);
      shares[size_t(b)].push_back({tx, mask});
    }
  }
  std::vector<int> black(static_cast<size_t>(tw));
  for (int ty = 0; ty < th; ++ty) {
    std::fill(black.begin(), black.end(), 0);
    for (int y = rows[size_t(ty)].first; y < rows[size_t(ty)].second; ++y) {
      const uchar* row = page.constScanLine(y);
      for (int b = 0; b < rowBytes; ++b) {
        const unsigned ink = uchar(~row[b]);
        if (!ink) continue;
        for (const Share& share : shares[size_t(b)]) black[size_t(share.column)] += kBitCount[ink & share.mask];
      }
    }
    const int rowCount = rows[size_t(ty)].second - rows[size_t(ty)].first;
    uchar* target = out.scanLine(ty);
    for (int tx = 0; tx < tw; ++tx) {
      const int area = (cols[size_t(tx)].second - cols[size_t(tx)].first) * rowCount;
      const int white = area - black[size_t(tx)];
      // White share rounded to 0..255: a 3x3 cell with 2 black pixels has white 7 and gets (7*255
      // + 4)/9 = 198.
      target[tx] = uchar((white * 255 + area / 2) / area);
    }
  }
  return out;
}

}  // namespace qvx
