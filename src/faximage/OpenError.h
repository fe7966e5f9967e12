#pragma once
// Negated I/O codes for failed system calls on files. Each also remembers,
// for this thread, the system's own words for the failure, which
// systemReason() (FaxErrors.h) gives back with the code.
#include <string>

namespace qvx {

// The code for the errno value `err` of a failed read, write or close.
int fileErrorCode(int err);
// The code for a failed open of `fileName`: a missing folder on the way
// gives -3 "Path not found" rather than -2 "File not found".
int openErrorCode(const std::string& fileName, int err);
// -8080 when `output` names the same file as `input` (through a link or
// another spelling too), else 0: an output must never replace its input.
int checkNotSameFile(const std::string& input, const std::string& output);

}  // namespace qvx
