/*
 * Converts between calendar dates, Julian day numbers and the two text forms "YYYYMMDD" and
 * "mm/dd/yyyy". Both parsers check the parts with isValidDate before converting, and 0 stands for
 * an empty or invalid date throughout.
 */
#include "xbase/Dates.h"

#include <cstdio>

namespace qvx::xbase {

bool isValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max = days[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= max;
}

int32_t julianFromCivil(int year, int month, int day) {
  // Counts years from March so that February and its leap day come last; a is 1 for January and
  // February, which count with the year before. E.g. 2000-01-01: a = 1, y = 6799, m = 10, giving
  // 2451545.
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate civilFromJulian(int32_t julian) {
  if (julian <= 0) return {};
  // The inverse of julianFromCivil, in 64 bits so that 4 * a cannot overflow; m counts months from
  // March, and m / 10 is 1 for January and February, which move into the next year.
  int64_t a = julian + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

namespace {
bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}
int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}
}  // namespace

int32_t julianFromDtos(std::string_view text) {
  if (text.size() != 8 || !digits(text)) return 0;
  int y = toInt(text.substr(0, 4)), m = toInt(text.substr(4, 2)), d = toInt(text.substr(6, 2));
  return isValidDate(y, m, d) ? julianFromCivil(y, m, d) : 0;
}

std::string dtosFromJulian(int32_t julian) {
  if (julian <= 0) return std::string(8, ' ');
  CivilDate c = civilFromJulian(julian);
  if (c.year < 1 || c.year > 9999) return std::string(8, ' ');
  std::string out(8, '0');
  int parts[] = {c.year, c.month, c.day};
  size_t ends[] = {4, 6, 8};
  for (int i = 2; i >= 0; --i) {
    size_t at = ends[i];
    size_t start = i == 0 ? 0 : ends[i - 1];
    // Writes each part's digits from its right end, padding with zeros, e.g. 2451545 gives
    // "20000101".
    for (int v = parts[i]; at > start; v /= 10) out[--at] = static_cast<char>('0' + v % 10);
  }
  return out;
}

int32_t julianFromCtod(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t s1 = text.find_first_of("/.-");
  if (s1 == std::string_view::npos) return 0;
  size_t s2 = text.find_first_of("/.-", s1 + 1);
  if (s2 == std::string_view::npos) return 0;
  std::string_view ms = text.substr(0, s1), ds = text.substr(s1 + 1, s2 - s1 - 1), ys = text.substr(s2 + 1);
  // The month comes first, every part must be digits, and separators may be mixed, so "1.2-99"
  // gives January 2, 1999.
  if (!digits(ms) || !digits(ds) || !digits(ys) || ms.size() > 2 || ds.size() > 2 || ys.size() > 4) return 0;
  int y = toInt(ys);
  // Only one- and two-digit years move to 19xx: "5" is 1905, while "123" stays the year 123.
  if (ys.size() <= 2) y += 1900;
  int m = toInt(ms), d = toInt(ds);
  return isValidDate(y, m, d) ? julianFromCivil(y, m, d) : 0;
}

}  // namespace qvx::xbase
