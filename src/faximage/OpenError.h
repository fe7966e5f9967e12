#pragma once
// The negated I/O code for a failed open of `fileName`: a missing folder on
// the way gives -3 "Path not found" rather than -2 "File not found".
#include <string>

namespace qvx {

int openErrorCode(const std::string& fileName, int err);

}  // namespace qvx
