#pragma once
// Reading back what was printed: PDF sheets as grey images (pdftoppm) and
// their text (pdftotext), both from poppler-utils.
#include <filesystem>
#include <string>
#include <vector>

namespace qvx::test {

struct GreySheet {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;  // 0 black .. 255 white
  // The smallest rectangle holding every pixel darker than 128 in the area;
  // left > right when there is none.
  struct Box {
    int left, top, right, bottom;
    bool empty() const { return left > right; }
  };
  Box darkBox(int x0, int y0, int x1, int y1) const;
  Box darkBox() const { return darkBox(0, 0, width, height); }
};

// Every sheet of the PDF rendered at `dpi` dots per inch.
std::vector<GreySheet> renderPdf(const std::filesystem::path& pdf, int dpi);
std::string pdfText(const std::filesystem::path& pdf);
// The output of a shell command (its exit status in *status when given).
std::string runCommand(const std::string& command, int* status = nullptr);

}  // namespace qvx::test
