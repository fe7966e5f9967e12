#pragma once
// Errors of the table engine. Every failure (bad file, bad expression, table
// in use, I/O) is raised as XbaseError or one of the kinds below, with a
// message that names the file or the expression.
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

// A damaged index file: unreadable, or contradicted by the records. The
// table itself is sound and the index can be rebuilt from it.
struct IndexDamagedError : DamagedFileError {
  using DamagedFileError::DamagedFileError;
};

// An index file that does not fit its table (a tag expression naming fields
// the table lacks, a key, record number or tag that the records contradict).
struct IndexMismatchError : IndexDamagedError {
  using IndexDamagedError::IndexDamagedError;
};

// The system refused a read or write (disk full, I/O error, permissions).
// code is the errno value.
struct IoError : XbaseError {
  IoError(const std::string& message, int errorCode) : XbaseError(message), code(errorCode) {}
  int code;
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
