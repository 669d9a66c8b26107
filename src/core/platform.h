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

// Makes the C library read and write system text (file names the database
// client converts) as UTF-8, the program's own encoding; POSIX only, where a
// process starts in the ASCII "C" locale. Idempotent.
void UseUtf8SystemText();

// Output to a closed pipe (`| head`, quitting `less`) is dropped instead of
// ending the program.
void IgnoreBrokenPipe();

// Ctrl-C, SIGTERM and SIGHUP (the console's control events on Windows) only
// ask for a stop, which StopSignalled() then answers. Installs the handlers
// again when called again: the embedded database engine installs handlers
// of its own when it attaches.
void CatchStopSignals();
bool StopSignalled();

}  // namespace sorvan
