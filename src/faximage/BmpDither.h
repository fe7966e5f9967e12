#pragma once
// The BMP reader's 32 x 32 dither threshold matrix: a pixel whose red + green
// + blue (0 to 765) is below 10 * matrix[y mod 32][x mod 32] is black.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qvx {

using TDitherMatrix = std::array<std::array<uint8_t, 32>, 32>;

// B(i, j) for i = x mod 32 and j = y mod 32: four rounds of
// B = 2B OR 2((i XOR j) AND 1) OR (j AND 1), halving i and j each round.
uint8_t ditherThreshold(int i, int j);
// The whole matrix, indexed [j][i]; computed once.
const TDitherMatrix& ditherMatrix();

}  // namespace qvx
