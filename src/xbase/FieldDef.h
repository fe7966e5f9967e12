#pragma once
// A field of a table: name (up to 10 characters, stored upper case), the
// xBase type letter, width and decimals.
#include <string>

namespace qvx::xbase {

enum class FieldType : char {
  Character = 'C',
  Logical = 'L',
  Date = 'D',
  Numeric = 'N',
  Memo = 'M',
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Character;
  int width = 1;
  int decimals = 0;
  int offset = 0;  // byte offset within the record (after the deletion mark); set by the table

  bool operator==(const FieldDef& o) const {
    return name == o.name && type == o.type && width == o.width && decimals == o.decimals;
  }
};

}  // namespace qvx::xbase
