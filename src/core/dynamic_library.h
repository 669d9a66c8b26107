// Loading a shared library at run time and finding one entry point in it:
// the platform's loader (dlopen, LoadLibraryW) behind one function, with
// what became of every candidate, so that a library that is there but
// cannot be used (built for 32 bits, too old, not a library at all) is told
// apart from one that is missing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorvan {

// Why a candidate was passed over.
enum class LibraryProblem {
  kMissing,        // not there (or the system's search found none)
  kThirtyTwoBits,  // a 32-bit library; this program is 64-bit
  kNotALibrary,    // a file that is no library for this system
  kNoEntryPoint,   // loads, but has no such entry point
  kLoadFailed,     // the loader refused it; `detail` has its words
};

struct PassedOver {
  std::filesystem::path candidate;  // as tried; a full path when the system's search found a file
  LibraryProblem problem = LibraryProblem::kMissing;
  std::string detail;  // the loader's own text, for kLoadFailed
};

struct LoadedEntryPoint {
  void* entry = nullptr;                // nullptr when no candidate had it
  void* library = nullptr;              // the library it came from, for SymbolOf
  std::filesystem::path file;           // that library's file, as the loader opened it
  std::vector<PassedOver> passed_over;  // in order, every candidate tried before
};

// Tries each candidate in order (a full path, or a bare file name the
// system's own search resolves) and returns `symbol` from the first library
// that loads and has it. A library that loads stays loaded for the rest of
// the program.
LoadedEntryPoint LoadEntryPoint(const std::vector<std::filesystem::path>& candidates, const char* symbol);

// Another entry point of a library LoadEntryPoint loaded; nullptr when absent.
void* SymbolOf(void* library, const char* symbol);

}  // namespace sorvan
