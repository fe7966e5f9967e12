#pragma once
// Joining APF files: the pages of every input, in order, copied unchanged
// into one new file. The sender ID is the first input's.
#include <string>
#include <vector>

namespace qvx {

// 0 or a negative code; the output is deleted on failure.
int joinApfFiles(const std::string& outName, const std::vector<std::string>& inNames);

}  // namespace qvx
