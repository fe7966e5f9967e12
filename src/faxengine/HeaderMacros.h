#pragma once
// The page header line's $-macros: "$" and a letter (either case), running
// up to the next blank or the end of the text; the whole run is replaced.
#include <string>
#include <string_view>

namespace qvx {

struct HeaderMacroValues {
  std::string date;        // $D, short date
  std::string time;        // $T
  std::string stationId;   // $I
  std::string sender;      // $F
  std::string recipient;   // $R
  std::string title;       // $S
  int pageTotal = 0;       // $N: pages of the whole fax, cover included
  int pageNumber = 0;      // $P
};

// Expands every macro; unknown letters (and "$$...") remove the run. Text
// that a macro inserts is not searched again, so a value holding "$" stays.
std::string expandHeaderMacros(std::string_view text, const HeaderMacroValues& values);

// The number $P prints: the current page without a cover, 1 while the cover
// is sent, and the current page + 1 after it.
int headerPageNumber(int currentPage, int coverCount, bool coverInProgress);

// Today's date and the current time in the local short formats.
std::string currentDateText();
std::string currentTimeText();

}  // namespace qvx
