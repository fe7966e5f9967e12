#pragma once
// The value of an xBase expression or field: character, number, date or
// logical. Dates are Julian day numbers, 0 for the empty date.
#include <cstdint>
#include <string>

namespace qvx::xbase {

enum class ValueType { Character, Number, Date, Logical };

struct Value {
  ValueType type = ValueType::Logical;
  std::string text;     // Character
  double number = 0;    // Number
  int32_t julian = 0;   // Date (0 = empty)
  bool logical = false; // Logical

  static Value character(std::string s) { Value v; v.type = ValueType::Character; v.text = std::move(s); return v; }
  static Value num(double n) { Value v; v.type = ValueType::Number; v.number = n; return v; }
  static Value date(int32_t jd) { Value v; v.type = ValueType::Date; v.julian = jd; return v; }
  static Value boolean(bool b) { Value v; v.type = ValueType::Logical; v.logical = b; return v; }
};

const char* valueTypeName(ValueType type);

}  // namespace qvx::xbase
