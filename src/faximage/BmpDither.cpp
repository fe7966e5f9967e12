#include "faximage/BmpDither.h"

namespace qvx {

uint8_t ditherThreshold(int i, int j) {
  int b = 0;
  for (int round = 0; round < 4; ++round) {
    b = (2 * b) | (2 * ((i ^ j) & 1)) | (j & 1);
    i >>= 1;
    j >>= 1;
  }
  return uint8_t(b);
}

const TDitherMatrix& ditherMatrix() {
  static const TDitherMatrix matrix = [] {
    TDitherMatrix m{};
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) m[size_t(j)][size_t(i)] = ditherThreshold(i, j);
    return m;
  }();
  return matrix;
}

}  // namespace qvx
