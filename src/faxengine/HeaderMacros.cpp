/*
 * Expands the header line's $-macros from a value record and formats the local date and time for
 * them. Each "$" starts a run up to the next blank; the run is replaced whole by the value of its
 * letter, or by nothing.
 */
#include "faxengine/HeaderMacros.h"

#include <cctype>
#include <ctime>

namespace qvx {

std::string expandHeaderMacros(std::string_view text, const HeaderMacroValues& v) {
  std::string out(text);
  size_t from = 0;
  for (;;) {
    const size_t start = out.find('$', from);
    if (start == std::string::npos) break;
    // Because the run reaches the next blank, "$P/$N" becomes only the page number: the whole run
    // is replaced by one value.
    size_t end = out.find(' ', start);
    if (end == std::string::npos) end = out.size();
    const char letter = start + 1 < out.size() ? char(std::toupper(std::uint8_t(out[start + 1]))) : '\0';
    std::string value;
    switch (letter) {
      case 'D': value = v.date; break;
      case 'T': value = v.time; break;
      case 'I': value = v.stationId; break;
      case 'F': value = v.sender; break;
      case 'R': value = v.recipient; break;
      case 'S': value = v.title; break;
      case 'N': value = std::to_string(v.pageTotal); break;
      case 'P': value = std::to_string(v.pageNumber); break;
      default: break;
    }
    out.replace(start, end - start, value);
    // The search resumes after the inserted text, so a value holding "$" is not expanded again.
    from = start + value.size();
  }
  return out;
}

int headerPageNumber(int currentPage, int coverCount, bool coverInProgress) {
  if (coverCount == 0) return currentPage;
  // With one cover page, the cover prints 1 and current page 2 after it prints 3.
  return coverInProgress ? 1 : currentPage + 1;
}

namespace {
std::string formatNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}
}  // namespace

std::string currentDateText() { return formatNow("%x"); }
std::string currentTimeText() { return formatNow("%H:%M"); }

}  // namespace qvx
