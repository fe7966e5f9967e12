/*
 * Scales a packed monochrome bitmap by rational factors. Each target row and column is mapped to a
 * range of source rows and columns, and the source rows of a range are merged into one row. A
 * target pixel then takes the ink value when any source pixel in its column range has it.
 */
#include "faximage/MonoBitmap.h"

#include <algorithm>
#include <cstring>

namespace qvx {
namespace {

// For each target index, the source range [first, last) it covers.
std::vector<std::pair<int, int>> sourceRanges(int sourceCount, int targetCount) {
  std::vector<std::pair<int, int>> ranges(static_cast<size_t>(targetCount));
  for (int t = 0; t < targetCount; ++t) {
    // Integer division spreads the source evenly: 5 sources over 2 targets give [0,2) and [2,5),
    // and 2 over 5 give [0,1),[0,1),[0,1),[1,2),[1,2). The max keeps each range at least one wide
    // when enlarging.
    int first = int(int64_t(t) * sourceCount / targetCount);
    int last = int(int64_t(t + 1) * sourceCount / targetCount);
    ranges[size_t(t)] = {first, std::max(last, first + 1)};
  }
  return ranges;
}

}  // namespace

bool stretchBitmap(const TMonoBitmap& source, uint32_t hMult, uint32_t hDiv, uint32_t vMult,
                   uint32_t vDiv, int inkBit, TMonoBitmap& target) {
  if (hDiv == 0 || vDiv == 0) return false;
  const uint64_t w = uint64_t(source.width) * hMult / hDiv;
  const uint64_t h = uint64_t(source.height) * vMult / vDiv;
  if (w == 0 || h == 0 || w > 65536 || h > 1000000) return false;
  target.width = int(w);
  target.height = int(h);
  // Rows are padded to whole 16-bit words: 1728 pixels give 216 bytes and 1730 give 218.
  target.rowBytes = int((w + 15) / 16 * 2);
  const uint8_t background = inkBit ? 0x00 : 0xFF;
  target.bits.assign(size_t(target.rowBytes) * size_t(h), background);

  const auto rows = sourceRanges(source.height, target.height);
  const auto cols = sourceRanges(source.width, target.width);
  std::vector<uint8_t> merged(size_t(source.rowBytes));
  for (int y = 0; y < target.height; ++y) {
    // Merge the source rows of this target row: ink wins.
    std::memcpy(merged.data(), source.row(rows[size_t(y)].first), merged.size());
    for (int sy = rows[size_t(y)].first + 1; sy < rows[size_t(y)].second; ++sy) {
      const uint8_t* r = source.row(sy);
      // OR collects ink when ink is 1, and AND collects it when ink is 0.
      for (size_t i = 0; i < merged.size(); ++i) merged[i] = inkBit ? (merged[i] | r[i]) : (merged[i] & r[i]);
    }
    uint8_t* out = target.row(y);
    for (int x = 0; x < target.width; ++x) {
      bool ink = false;
      for (int sx = cols[size_t(x)].first; sx < cols[size_t(x)].second && !ink; ++sx)
        ink = ((merged[size_t(sx >> 3)] >> (7 - (sx & 7))) & 1) == inkBit;
      if (ink == bool(inkBit)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      else out[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
  }
  return true;
}

}  // namespace qvx
