#include "legacy/table_path.h"

#include <algorithm>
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
  if (fs::is_regular_file(search_dir, error)) {
    throw Failure("A pasta do PX-DATA informada, " + PathToUtf8(fs::absolute(search_dir, error)) +
                  ", é um arquivo: informe a pasta que contém as tabelas (" +
                  PathToUtf8(fs::absolute(search_dir, error).parent_path()) + ").");
  }
  if (!fs::is_directory(search_dir, error)) {
    throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) + ": a pasta " +
                  PathToUtf8(shown.parent_path()) + " não existe ou não pode ser lida.");
  }
  std::vector<fs::path> matches;
  std::vector<std::string> tables;  // the folder's .DBF files, for the message
  for (fs::directory_iterator it(search_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = PathToUtf8(it->path().filename());
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    if (EqualsIgnoringAsciiCase(name, file_name)) matches.push_back(it->path());
    if (name.size() > 4 && EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".dbf")) tables.push_back(name);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    std::string found;
    std::sort(tables.begin(), tables.end());
    for (size_t i = 0; i < tables.size() && i < 8; ++i) found += (i ? ", " : "") + tables[i];
    if (tables.size() > 8) found += " e mais " + std::to_string(tables.size() - 8);
    throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) + ": ele não existe na pasta" +
                  (tables.empty() ? ", que não tem nenhuma tabela .DBF (é a pasta das tabelas do PX-DATA?)."
                                  : " (as tabelas .DBF que ela tem: " + found + ")."));
  }
  std::string names;
  for (const fs::path& match : matches) names += (names.empty() ? "" : ", ") + PathToUtf8(match.filename());
  throw Failure("Não foi possível abrir o arquivo " + PathToUtf8(shown) + ": vários arquivos da pasta têm esse nome (" +
                names + ").");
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
