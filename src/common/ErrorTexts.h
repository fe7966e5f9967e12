#pragma once
// Run-time I/O error codes shared by every file-handling library. Operations
// return 0 or a negative code; a file error is the negated I/O code.
#include <string>

namespace qvx {

enum IoError : int {
  ecFileNotFound = -2,
  ecPathNotFound = -3,
  ecTooManyOpenFiles = -4,
  ecFileAccessDenied = -5,
  ecInvalidHandle = -6,
  ecInsufficientMemory = -8,
  ecInvalidAccessCode = -12,
  ecReadBeyondEof = -100,
  ecDiskWriteError = -101,
  ecFileNotOpen = -103,
  ecDeviceWriteError = -160,
};

// Codes shared by several libraries beside the I/O codes.
enum SharedError : int {
  ecBadArgument = -1002,  // "Bad argument passed to function"
};

// The text of an I/O or shared code (for example -2 gives "File not found"), or an
// empty string for a code this table does not know.
std::string ioErrorText(int code);

// The negated I/O code for a POSIX errno value: ENOENT gives -2, ENOTDIR -3,
// EACCES -5, ENOMEM -8; anything it cannot place gives -101.
int ioErrorFromErrno(int err);

}  // namespace qvx
