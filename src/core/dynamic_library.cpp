#include "core/dynamic_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "core/paths.h"

namespace sorvan {

void* LoadEntryPoint(const std::vector<std::filesystem::path>& candidates, const char* symbol, std::string& tried) {
  tried.clear();
  for (const std::filesystem::path& candidate : candidates) {
    tried += (tried.empty() ? "" : "; ") + PathToUtf8(candidate);
#ifdef _WIN32
    HMODULE library = LoadLibraryW(candidate.wstring().c_str());
    if (!library) continue;
    if (FARPROC entry = GetProcAddress(library, symbol)) return reinterpret_cast<void*>(entry);
    FreeLibrary(library);
#else
    void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) continue;
    if (void* entry = dlsym(library, symbol)) return entry;
    dlclose(library);
#endif
  }
  return nullptr;
}

}  // namespace sorvan
