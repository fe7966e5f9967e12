#pragma once
// Errors of the table engine. Every failure (bad file, bad expression, table
// in use, I/O) is raised as XbaseError with a message that names the file or
// the expression; TableInUseError when another process holds the table.
#include <stdexcept>
#include <string>

namespace qvx::xbase {

struct XbaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file that is not a valid table, memo or index file (truncated, absurd
// counts, pointers past the end, an index that does not match its table).
struct DamagedFileError : XbaseError {
  using XbaseError::XbaseError;
};

// An index file that does not fit its table (a key, record number or tag
// that the records contradict). The index can be rebuilt from the table.
struct IndexMismatchError : DamagedFileError {
  using DamagedFileError::DamagedFileError;
};

// An expression that cannot be parsed or evaluated; position is 1-based.
struct ExpressionError : XbaseError {
  ExpressionError(const std::string& expression, size_t position, const std::string& problem);
  std::string expression;
  size_t position;
};

// The table is held open by another process (or another handle here).
struct TableInUseError : XbaseError {
  using XbaseError::XbaseError;
};

}  // namespace qvx::xbase
