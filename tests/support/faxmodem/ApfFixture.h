#pragma once
// APF fax files for tests, coded and decoded independently of Quorvex's own
// image code: libtiff codes the pages (T.4 one-dimensional, bits least
// significant first, as APF stores them) and decodes received page data.
#include <string>
#include <vector>

#include "faxmodem/TiffPages.h"

namespace qvx::test {

// Writes an APF file whose pages are continuous coded streams (no length
// words), each ending in six EOLs; false on failure.
bool writeApf(const std::string& path, const std::vector<Bitmap>& pages, const std::string& senderId = "");

struct ApfPage {
  int flags = 0;
  std::string data;  // the coded image data
};
struct ApfFile {
  bool valid = false;
  std::string senderId;  // the 20-character field
  int declaredPages = 0;
  std::vector<ApfPage> pages;
};
// Reads an APF file's headers and page data.
ApfFile readApf(const std::string& path);
// Decodes a continuous coded page (T.4 MH, LSB first) into a bitmap.
Bitmap decodePage(const std::string& data, bool fine, int width = 1728);

}  // namespace qvx::test
