// The few things that differ between Windows and POSIX systems, each behind
// one small function.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvan {

// The running executable's file and its folder (symbolic links resolved);
// when the system cannot tell, no file and the current folder.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();

// Whether only the file's owner may read it (a settings file holding a
// password): on POSIX no group or other permission bits; on Windows an
// access list that lets no one but the owner, SYSTEM and the Administrators
// read it.
bool IsPrivateToOwner(const std::filesystem::path& file);
// How the operator makes `file` private to its owner on this system, in
// Portuguese: chmod on POSIX; icacls, or the file's Properties, on Windows.
std::string HowToMakePrivate(const std::filesystem::path& file);

// The folder of the Firebird installation the Windows registry names
// (HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances); empty
// elsewhere or when there is none.
std::filesystem::path FirebirdInstallFolder();

// The program's arguments as UTF-8 (on Windows from the wide command line,
// so accented folder names survive), without the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Console output in UTF-8 (Windows consoles default to an OEM page).
void UseUtf8Console();

// Whether the standard output stream is a terminal.
bool StdoutIsTerminal();

// Whether the program's console window is its own and closes when the
// program ends: on Windows, a console program started by a double-click in
// Explorer (no other process attached to its console, so nothing is left to
// read its last lines). Never on POSIX, where a terminal outlives the
// programs it runs.
bool ConsoleClosesWithProgram();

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
// How many stop requests have come (a second Ctrl-C insists).
int StopSignalCount();

// Opens a file for reading in binary; nullptr (errno set) when it cannot.
// On Windows others may read the file while it is open but not write it (a
// program that tries is told the file is in use); POSIX has no such
// sharing mode, and the reader checks the file for changes instead.
std::FILE* OpenHeldForReading(const std::filesystem::path& file);
// Moves `file` to `offset` bytes from its start, past 2 GiB too; false when
// it cannot.
bool SeekTo(std::FILE* file, uint64_t offset);

// Creates `file` for writing in binary, refusing one that exists already;
// nullptr (errno set, EEXIST for an existing file) when it cannot.
std::FILE* CreateNewFile(const std::filesystem::path& file);
// Flushes `file`'s buffered bytes and has the system write them to the disk
// (fsync on POSIX, with the folder holding the new file's name; _commit,
// which is FlushFileBuffers, on Windows); false (errno set) when it cannot.
bool SyncToDisk(std::FILE* file, const std::filesystem::path& path);

// Whether a process with this id runs on this machine. Only a process that
// is certainly gone answers false (one of another user's, or an id the
// system cannot tell about, counts as running).
bool ProcessRunning(int64_t pid);

// Keeps the handlers of those signals as they are across its lifetime: the
// embedded database engine installs handlers of its own when it attaches,
// which would otherwise end the program at Ctrl-C instead of asking the run
// to stop.
class StopHandlersKept {
 public:
  StopHandlersKept();
  ~StopHandlersKept();
  StopHandlersKept(const StopHandlersKept&) = delete;
  StopHandlersKept& operator=(const StopHandlersKept&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace sorvan
