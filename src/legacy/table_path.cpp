#include "legacy/table_path.h"

#include <vector>

#include "core/failure.h"
#include "legacy/byte_source.h"
#include "legacy/dbf_layout.h"

namespace sorvan::legacy {

std::filesystem::path FindTableFile(const std::string& folder, std::string_view file_name) {
  namespace fs = std::filesystem;
  const fs::path dir = PathFromUtf8(folder);
  const fs::path exact = dir / PathFromUtf8(file_name);
  std::error_code error;
  if (fs::is_regular_file(exact, error)) return exact;
  // Messages name the full path, also for a relative folder.
  fs::path shown = fs::absolute(exact, error);
  if (error) shown = exact;

  const fs::path search_dir = dir.empty() ? fs::path(".") : dir;
  if (!fs::is_directory(search_dir, error)) {
    throw Failure("Cannot open the table file " + PathToUtf8(shown) + ": the folder " +
                  PathToUtf8(shown.parent_path()) + " does not exist or cannot be read.");
  }
  std::vector<fs::path> matches;
  for (fs::directory_iterator it(search_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = PathToUtf8(it->path().filename());
    std::error_code entry_error;
    if (EqualsIgnoringAsciiCase(name, file_name) && it->is_regular_file(entry_error)) {
      matches.push_back(it->path());
    }
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    throw Failure("Cannot open the table file " + PathToUtf8(shown) +
                  ": the file does not exist in the folder.");
  }
  std::string names;
  for (const fs::path& match : matches) names += (names.empty() ? "" : ", ") + PathToUtf8(match.filename());
  throw Failure("Cannot open the table file " + PathToUtf8(shown) +
                ": several files in the folder match the name (" + names + ").");
}

}  // namespace sorvan::legacy
