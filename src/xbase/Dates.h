#pragma once
// Calendar dates as the tables keep them: "YYYYMMDD" text in a record,
// Julian day numbers in expressions and index keys (0 = empty date).
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx::xbase {

struct CivilDate {
  int year = 0, month = 0, day = 0;
};

bool isValidDate(int year, int month, int day);
int32_t julianFromCivil(int year, int month, int day);  // proleptic Gregorian
CivilDate civilFromJulian(int32_t julian);

// "YYYYMMDD" (as stored and as DTOS gives) to a Julian day; blanks or an
// invalid date give 0.
int32_t julianFromDtos(std::string_view text);
// A Julian day as "YYYYMMDD"; 0 gives eight blanks.
std::string dtosFromJulian(int32_t julian);
// "mm/dd/yyyy" (also m/d/yy: years below 100 are 19xx) to a Julian day; 0 when invalid.
int32_t julianFromCtod(std::string_view text);

}  // namespace qvx::xbase
