#include "faximage/TextLines.h"

#include "faximage/InputReaders.h"

namespace qvx {

std::string expandTabs(const std::string& text, uint32_t tabSize) {
  if (tabSize == 0) tabSize = 4;
  std::string out;
  for (char c : text) {
    if (out.size() >= kMaxTextLine) break;
    if (c == '\t') {
      do out.push_back(' ');
      while (out.size() % tabSize != 0 && out.size() < kMaxTextLine);
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > kMaxTextLine) out.resize(kMaxTextLine);
  return out;
}

namespace {

// A file that is valid UTF-8 and not plain ASCII is taken as UTF-8 and
// brought to Latin-1, the fonts' character set ('?' for what it lacks).
// Anything else is already Latin-1 (or ASCII) and stays as it is.
void utf8ToLatin1(std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  bool multiByte = false;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= bytes.size()) return;  // not UTF-8
    uint32_t code = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const uint8_t c = bytes[i + size_t(k)];
      if ((c & 0xC0) != 0x80) return;  // not UTF-8
      code = (code << 6) | (c & 0x3F);
    }
    if (code < 0x80 || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000)) return;  // overlong
    out.push_back(code <= 0xFF ? uint8_t(code) : uint8_t('?'));
    multiByte = true;
    i += size_t(extra) + 1;
  }
  if (multiByte) bytes.swap(out);
}

}  // namespace

int TTextPager::open(TConverterEngine& e, const std::string& fileName) {
  if (int rc = loadInputFile(fileName, file_)) return rc;
  utf8ToLatin1(file_);
  pos_ = 0;
  haveTaken_ = breakPending_ = drawnOnPage_ = false;
  held_.clear();
  counter_ = 0;
  e.bytesToRead = int64_t(file_.size());
  e.bytesRead = 0;
  return 0;
}

bool TTextPager::readFileLine(std::string& line) {
  if (pos_ >= file_.size()) return false;
  // A line ends at CR (an LF right after it skipped) or at a lone LF.
  size_t end = pos_;
  while (end < file_.size() && file_[end] != '\r' && file_[end] != '\n') ++end;
  line.assign(reinterpret_cast<const char*>(file_.data() + pos_), end - pos_);
  pos_ = end;
  if (pos_ < file_.size() && file_[pos_] == '\r') {
    ++pos_;
    if (pos_ < file_.size() && file_[pos_] == '\n') ++pos_;
  } else if (pos_ < file_.size()) {
    ++pos_;  // '\n'
  }
  return true;
}

TTextPager::TNext TTextPager::nextLine(TConverterEngine& e, size_t maxChars, std::string& line, bool& morePages) {
  if (!haveTaken_) {
    bool followsFormFeed = breakPending_;
    std::string text;
    if (!held_.empty()) {
      text.swap(held_);
    } else if (!readFileLine(text)) {
      // End of the file with nothing held.
      morePages = false;
      if (!drawnOnPage_) {
        drawnOnPage_ = true;
        return tnBlankRow;
      }
      return tnPageEnd;
    }
    breakPending_ = false;
    const size_t ff = text.find('\f');
    if (ff != std::string::npos) {
      held_ = text.substr(ff + 1);  // an empty remainder is dropped
      breakPending_ = true;
      text.resize(ff);
    }
    taken_ = expandTabs(text, e.tabSize);
    if (taken_.size() > maxChars) taken_.resize(maxChars);
    haveTaken_ = true;
    e.bytesRead = int64_t(pos_);
    ++counter_;
    if (followsFormFeed || (e.linesPerPage != 0 && counter_ > e.linesPerPage)) {
      counter_ = 1;
      drawnOnPage_ = false;
      morePages = true;
      return tnPageEnd;
    }
  }
  haveTaken_ = false;
  drawnOnPage_ = true;
  line = taken_;
  return tnLine;
}

}  // namespace qvx
