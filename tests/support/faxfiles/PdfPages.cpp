/*
 * Renders PDF sheets to 8-bit grey images and extracts their text by running poppler's
 * command-line tools through a shell. renderPdf reads each PGM file that pdftoppm writes and then
 * deletes it, and darkBox measures where ink landed on a sheet.
 */
#include "support/faxfiles/PdfPages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvx::test {

std::string runCommand(const std::string& command, int* status) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose yields the raw wait status, which renderPdf only tests against zero.
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

namespace {

GreySheet readPgm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxval = 0;
  GreySheet sheet;
  in >> magic >> sheet.width >> sheet.height >> maxval;
  // Consumes the single whitespace byte after maxval so that the pixel data starts at the next
  // read.
  in.get();
  if (magic != "P5" || maxval != 255) throw std::runtime_error("not an 8-bit PGM: " + file.string());
  sheet.rows.assign(size_t(sheet.height), std::vector<uint8_t>(size_t(sheet.width)));
  for (auto& row : sheet.rows) in.read(reinterpret_cast<char*>(row.data()), sheet.width);
  return sheet;
}

}  // namespace

GreySheet::Box GreySheet::darkBox(int x0, int y0, int x1, int y1) const {
  // Starts inverted (left = x1, right = x0 - 1) so an area without a dark pixel keeps left >
  // right. The scan is clipped to the sheet.
  Box box{x1, y1, x0 - 1, y0 - 1};
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
      if (rows[size_t(y)][size_t(x)] < 128) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

std::vector<GreySheet> renderPdf(const std::filesystem::path& pdf, int dpi) {
  const std::filesystem::path prefix = pdf.parent_path() / (pdf.stem().string() + "-sheet");
  int status = 0;
  runCommand("pdftoppm -gray -r " + std::to_string(dpi) + " '" + pdf.string() + "' '" + prefix.string() + "'",
             &status);
  if (status != 0) throw std::runtime_error("pdftoppm failed on " + pdf.string());
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path()))
    if (entry.path().filename().string().rfind(prefix.filename().string(), 0) == 0) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<GreySheet> sheets;
  for (const auto& f : files) {
    sheets.push_back(readPgm(f));
    std::filesystem::remove(f);
  }
  return sheets;
}

std::string pdfText(const std::filesystem::path& pdf) {
  return runCommand("pdftotext -layout '" + pdf.string() + "' -");
}

}  // namespace qvx::test
