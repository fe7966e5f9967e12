#pragma once
// The text readers' shared part: lines out of a text file, form feeds, tab
// expansion, and when a page ends. The plain and the enhanced text readers
// differ only in how a text line is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "faximage/ConverterEngine.h"

namespace qvx {

constexpr size_t kMaxTextLine = 255;  // characters of an expanded line

class TTextPager {
 public:
  int open(TConverterEngine& engine, const std::string& fileName);
  enum TNext { tnLine, tnPageEnd, tnBlankRow };
  // The next text line to draw, or tnPageEnd when the page ends before it
  // (morePages tells whether another page follows). At the end of the file
  // a page on which nothing was drawn yet gets one blank pixel row first
  // (tnBlankRow).
  TNext nextLine(TConverterEngine& engine, size_t maxChars, std::string& line, bool& morePages);
  void close() { file_.clear(); }

 private:
  bool readFileLine(std::string& line);

  std::vector<uint8_t> file_;
  size_t pos_ = 0;
  std::string taken_;          // a line taken but not yet drawn (page ended before it)
  bool haveTaken_ = false;
  std::string held_;           // text after a form feed
  bool breakPending_ = false;  // a form feed was met: the next line starts a page
  uint32_t counter_ = 0;       // text lines on the current page
  bool drawnOnPage_ = false;
};

// Tabs become spaces up to the next multiple of tabSize; the result is cut
// to kMaxTextLine characters.
std::string expandTabs(const std::string& text, uint32_t tabSize);

}  // namespace qvx
