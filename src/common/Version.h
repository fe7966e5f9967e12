#pragma once

namespace qvx {

// The program's version text, written to QVX.INI's [Version] section.
inline constexpr const char* kVersionText = "2.9w";

}  // namespace qvx
