/*
 * Builds the message of expression errors and spells out value type names for messages.
 */
#include "xbase/XbaseError.h"

#include "xbase/Value.h"

namespace qvx::xbase {

// Example: expression A+B, position 3, problem "bad" gives: expression "A+B", position 3: bad.
ExpressionError::ExpressionError(const std::string& expr, size_t pos, const std::string& problem)
    : XbaseError("expression \"" + expr + "\", position " + std::to_string(pos) + ": " + problem),
      expression(expr),
      position(pos) {}

const char* valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Character: return "character";
    case ValueType::Number: return "numeric";
    case ValueType::Date: return "date";
    case ValueType::Logical: return "logical";
  }
  return "?";
}

}  // namespace qvx::xbase
