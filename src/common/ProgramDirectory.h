#pragma once
// The data directory ("program directory") holding QVX.INI, the tables, the
// session logs and the "receive" folder of received faxes.
#include <filesystem>

namespace qvx {

// Resolves the data directory: $QUORVEX_HOME when set; else the directory of
// the executable when it already holds QVX.INI or QVX.DBF (portable install);
// else $XDG_DATA_HOME/Quorvex (default ~/.local/share/Quorvex).
// Does not touch the disk beyond looking.
std::filesystem::path resolveProgramDirectory();

// The data directory, resolved once per process and created (with its
// "receive" folder) when missing. Throws std::filesystem::filesystem_error
// when it cannot be created.
const std::filesystem::path& programDirectory();

// programDirectory() / "receive".
std::filesystem::path receiveDirectory();

// Forgets the resolved directory so the next call resolves it again
// (tests that switch QUORVEX_HOME use this).
void resetProgramDirectory();

// The directory holding the running executable.
std::filesystem::path executableDirectory();

}  // namespace qvx
