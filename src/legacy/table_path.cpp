#include "legacy/table_path.h"

#include <fstream>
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
    throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) + ": a pasta " +
                  PathToUtf8(shown.parent_path()) + " não existe ou não pode ser lida.");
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
    throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) + ": ele não existe na pasta.");
  }
  std::string names;
  for (const fs::path& match : matches) names += (names.empty() ? "" : ", ") + PathToUtf8(match.filename());
  throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) +
                ": vários arquivos da pasta têm esse nome (" + names + ").");
}

std::optional<std::string> ReadCodePageFile(const std::filesystem::path& table_file) {
  namespace fs = std::filesystem;
  const std::string stem = PathToUtf8(table_file.stem()) + ".cpg";
  std::error_code error;
  const fs::path dir = table_file.parent_path().empty() ? fs::path(".") : table_file.parent_path();
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (!EqualsIgnoringAsciiCase(PathToUtf8(it->path().filename()), stem)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text;
    std::getline(in, text);
    return text;
  }
  return std::nullopt;
}

}  // namespace sorvan::legacy
