/*
 * Walks a list of candidate libraries until one loads and has the wanted symbol, and records for
 * the others why they were passed over. The loader's error alone doesn't tell a 32-bit or foreign
 * file from a broken one, so a refused file is inspected as well. The Windows and dlopen branches
 * follow the same steps and fill the same result.
 */
#include "core/dynamic_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/library_file.h"
#include "core/paths.h"

namespace sorvan {

namespace {

// Why a file the loader refused could not be used, from what the file is.
LibraryProblem ProblemOfFile(const std::filesystem::path& file) {
  switch (InspectLibraryFile(file)) {
    case LibraryFileKind::kMissing: return LibraryProblem::kMissing;
    case LibraryFileKind::kWindows32:
    case LibraryFileKind::kElf32: return LibraryProblem::kThirtyTwoBits;
    case LibraryFileKind::kNotALibrary:
    case LibraryFileKind::kWindowsOther: return LibraryProblem::kNotALibrary;
    // For the remaining kinds the file itself doesn't explain the refusal, so the caller keeps the
    // loader's own text.
    default: return LibraryProblem::kLoadFailed;
  }
}

#ifdef _WIN32
// The system allocates the text, hence the LocalFree, which accepts the null left by a failed
// lookup. Without a usable text the message is just the code, such as "código 126".
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "código " + std::to_string(code);
  if (n > 0) {
    std::wstring wide(text, n);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
    if (!wide.empty()) message = PathToUtf8(std::filesystem::path(wide));
  }
  LocalFree(text);
  return message;
}

std::filesystem::path ModuleFile(HMODULE module) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::filesystem::path(std::wstring(buffer, n));
}

// The file the system's search finds for a bare name, if any.
std::filesystem::path Searched(const std::filesystem::path& name) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n =
      SearchPathW(nullptr, name.wstring().c_str(), nullptr, static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
  // SearchPathW returns 0 when it finds nothing and the size it needs when the buffer is too
  // small; both cases keep the bare name.
  return n > 0 && n < std::size(buffer) ? std::filesystem::path(std::wstring(buffer, n)) : name;
}
#else
std::filesystem::path LibraryFile(void* library, const std::filesystem::path& fallback) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) return map->l_name;
  return fallback;
}
#endif

}  // namespace

LoadedEntryPoint LoadEntryPoint(const std::vector<std::filesystem::path>& candidates, const char* symbol) {
  LoadedEntryPoint result;
  for (const std::filesystem::path& candidate : candidates) {
    PassedOver passed;
    passed.candidate = candidate;
    const bool bare = !candidate.has_parent_path();
    std::error_code ec;
    // Only paths are checked for existence: a bare name would be looked up in the current folder,
    // not where the loader searches. The entry keeps its default problem, kMissing.
    if (!bare && !std::filesystem::exists(candidate, ec)) {
      result.passed_over.push_back(passed);
      continue;
    }
#ifdef _WIN32
    if (HMODULE library = LoadLibraryW(candidate.wstring().c_str())) {
      if (FARPROC entry = GetProcAddress(library, symbol)) {
        result.entry = reinterpret_cast<void*>(entry);
        result.library = library;
        result.file = ModuleFile(library);
        return result;
      }
      // The file name is read from the handle, so this must come before FreeLibrary.
      passed.candidate = ModuleFile(library);
      passed.problem = LibraryProblem::kNoEntryPoint;
      FreeLibrary(library);
    } else {
      // Read before any other system call can overwrite it.
      const DWORD code = GetLastError();
      if (bare) passed.candidate = Searched(candidate);
      // Windows also gives ERROR_MOD_NOT_FOUND when a library's own dependency is absent. A
      // candidate with a path was found to exist above, so there the code doesn't mean missing and
      // the file is inspected instead.
      passed.problem = code == ERROR_MOD_NOT_FOUND && bare ? LibraryProblem::kMissing : ProblemOfFile(passed.candidate);
      if (passed.problem == LibraryProblem::kLoadFailed) passed.detail = SystemMessage(code);
    }
#else
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_GLOBAL offers
    // this library's symbols to those loaded after it.
    if (void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      if (void* entry = dlsym(library, symbol)) {
        result.entry = entry;
        result.library = library;
        result.file = LibraryFile(library, candidate);
        return result;
      }
      // The name comes from the loader's link map, which dlclose may free, so it is taken first.
      passed.candidate = LibraryFile(library, candidate);
      passed.problem = LibraryProblem::kNoEntryPoint;
      dlclose(library);
    } else {
      const char* error = dlerror();
      passed.detail = error ? error : "";
      // The search found nothing for a bare name: missing, as for a path.
      // The loader words the cause as strerror(ENOENT) in the process's
      // locale (the window sets the user's), so it is compared in that same
      // locale rather than with an English text.
      const bool not_found = bare && passed.detail.find(std::strerror(ENOENT)) != std::string::npos;
      // A bare name gives no path to inspect, so any cause other than "not found" stays
      // kLoadFailed with the loader's text.
      passed.problem = not_found ? LibraryProblem::kMissing
                       : bare    ? LibraryProblem::kLoadFailed
                                 : ProblemOfFile(candidate);
      if (passed.problem != LibraryProblem::kLoadFailed) passed.detail.clear();
    }
#endif
    result.passed_over.push_back(passed);
  }
  return result;
}

void* SymbolOf(void* library, const char* symbol) {
#ifdef _WIN32
  return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol)) : nullptr;
#else
  // The null check matters: on Linux a null handle is RTLD_DEFAULT, and dlsym would search the
  // whole program instead of failing.
  return library ? dlsym(library, symbol) : nullptr;
#endif
}

}  // namespace sorvan
