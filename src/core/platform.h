// The few things that differ between Windows and POSIX systems, each behind
// one small function.
#pragma once

#include <filesystem>
#include <string>

namespace sorvan {

// The folder of the running executable (symbolic links resolved).
std::filesystem::path ProgramFolder();

// Whether only the file's owner may read it (a settings file holding a
// password). Where the system has no such notion the answer is true.
bool IsPrivateToOwner(const std::filesystem::path& file);

// Whether the standard output stream is a terminal.
bool StdoutIsTerminal();

}  // namespace sorvan
