/*
 * Turns the negative I/O and shared error codes into their texts, and POSIX errno values into
 * those codes.
 */
#include "common/ErrorTexts.h"

#include <cerrno>

namespace qvx {

std::string ioErrorText(int code) {
  switch (code) {
    case ecFileNotFound: return "File not found";
    case ecPathNotFound: return "Path not found";
    case ecTooManyOpenFiles: return "Too many open files";
    case ecFileAccessDenied: return "File access denied";
    case ecInvalidHandle: return "Invalid file handle";
    case ecInsufficientMemory: return "Insufficient memory";
    case ecInvalidAccessCode: return "Invalid file access code";
    case ecReadBeyondEof: return "Attempt to read beyond end of file";
    case ecDiskWriteError: return "Disk write error";
    case ecFileNotOpen: return "File not open";
    case ecDeviceWriteError: return "Device write error";
    case ecBadArgument: return "Bad argument passed to function";
    // Any other code, including 0 and positive values, has no text.
    default: return {};
  }
}

int ioErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return ecFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return ecPathNotFound;
    case EMFILE:
    case ENFILE: return ecTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    // Permission errors, read-only media, directories and busy files all count as denied access.
    case ETXTBSY: return ecFileAccessDenied;
    case EBADF: return ecInvalidHandle;
    case ENOMEM: return ecInsufficientMemory;
    // Every other errno, such as ENOSPC or EIO, becomes the disk write error -101.
    default: return ecDiskWriteError;
  }
}

}  // namespace qvx
