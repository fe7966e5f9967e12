#pragma once
// APF files of simple pictures that tests can recognise on screen, on the
// clipboard and on printed sheets.
#include <filesystem>
#include <functional>
#include <vector>

namespace qvx::test {

struct TestPage {
  bool highRes = true;
  int height = 2200;  // raster lines
  // Whether pixel (x, y) of the 1728-pixel line is black.
  std::function<bool(int x, int y)> black;
};

// Writes the pages as an APF file (lines coded as they are, no margin).
void writeTestFax(const std::filesystem::path& file, const std::vector<TestPage>& pages);

// Page k of a "bands" fax: a black column at the left and right edge (so the
// page spans the full 1728 pixels) and k horizontal black bands, 60 lines
// thick with 60 white lines between them, from line 200 down.
TestPage bandsPage(int k, bool highRes = true);
// Counts the bands of a bands page: runs of dark rows along column x of a
// grey image given as rows of 0 (black) .. 255 (white).
int countBands(const std::vector<std::vector<uint8_t>>& grey, int x, int y0, int y1);

// A page whose pixels follow a fixed pseudo-random pattern of small blocks,
// so that any part of it is unlike any other.
TestPage patternPage(bool highRes = true, int height = 400);

}  // namespace qvx::test
