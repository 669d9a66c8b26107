// Loading a shared library at run time and finding one entry point in it:
// the platform's loader (dlopen, LoadLibraryW) behind one function.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorvan {

// Tries each candidate in order (a full path, or a bare file name the
// system's own search resolves) and returns `symbol` from the first library
// that loads and has it; nullptr when none does. `tried` receives the places
// tried, in order, for the operator's message. A library that loads stays
// loaded for the rest of the program.
void* LoadEntryPoint(const std::vector<std::filesystem::path>& candidates, const char* symbol, std::string& tried);

}  // namespace sorvan
