#pragma once
// Joining APF files, the one join every part of the program uses: the pages
// of every input, in order, copied unchanged into one file.
#include <string>
#include <vector>

namespace qvx {

// Writes the pages of `inNames` into `outName`, whose file header is the
// first input's (sender ID, date and time) with the pages counted. The
// output is written beside its name and put in place only when complete, so
// it may be one of the inputs; on failure it is left as it was. 0 or a
// negative code.
int joinApfFiles(const std::string& outName, const std::vector<std::string>& inNames);

// Appends the pages of `source` to `destination`, which keeps its sender ID
// and date; both must exist.
int appendApfFile(const std::string& destination, const std::string& source);

}  // namespace qvx
