// What a file that should be a shared library really is, read from its
// first bytes: a Windows DLL for x86-64 or for 32-bit x86, a Linux shared
// object of 64 or 32 bits, or something else. The loader's own errors
// ("not a valid application") do not tell a 32-bit client from a damaged
// file; this does, so the operator's message can say which.
#pragma once

#include <filesystem>
#include <string_view>

namespace sorvan {

enum class LibraryFileKind {
  kMissing,       // no such file
  kUnreadable,    // there, but could not be read
  kNotALibrary,   // neither a Windows nor an ELF binary
  kWindows64,     // PE for x86-64
  kWindows32,     // PE for 32-bit x86
  kWindowsOther,  // PE for another machine (ARM, Itanium, ...)
  kElf64,
  kElf32,
};

// The kind of binary the bytes begin with; `head` holds at least the file's
// first 4 KiB when the file is that long (the PE header's offset is read
// from the DOS header and must fall inside `head`).
LibraryFileKind LibraryFileKindOf(std::string_view head);

// Reads the file's first bytes and classifies them.
LibraryFileKind InspectLibraryFile(const std::filesystem::path& file);

}  // namespace sorvan
