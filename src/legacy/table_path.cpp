/*
 * Turns the typed folder and a table name into a path, and reads the code-page text beside a
 * table. The exact name is tried first, and the folder is listed only if that fails. The listing
 * serves two ends: it finds names that differ in letter case, and it gathers what the failure
 * message needs to tell a wrong folder from a missing table.
 */
#include "legacy/table_path.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/failure.h"
#include "legacy/byte_source.h"
#include "legacy/dbf_layout.h"

namespace sorvan::legacy {

namespace {

constexpr const char* kGiveTheLegacyFolder = "informe a pasta que contém as tabelas .DBF do PX-DATA.";

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  // The size test guards the subtraction, which would wrap around for a text shorter than the
  // ending.
  return text.size() >= end.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// The store's database typed where the legacy folder goes: a path to a
// .FDB file (there or not).
void RefuseTheStoresDatabase(const std::string& folder) {
  // Trailing separators and spaces are cut from a view only, so "loja.fdb/ " is recognised while
  // the message shows the folder as typed.
  std::string_view path = folder;
  while (!path.empty() && (path.back() == '/' || path.back() == '\\' || path.back() == ' ')) path.remove_suffix(1);
  if (!EndsWithIgnoringAsciiCase(path, ".fdb")) return;
  throw Failure(
      "O caminho informado como pasta do PX-DATA, " + folder +
      ", é o de um banco de dados do Sorvan (um arquivo .FDB), não a pasta do sistema antigo: " + kGiveTheLegacyFolder);
}

}  // namespace

std::filesystem::path FindTableFile(const std::string& folder, std::string_view file_name) {
  namespace fs = std::filesystem;
  // An empty text also gives npos, so it is refused here together with one of only spaces and
  // tabs.
  if (folder.find_first_not_of(" \t") == std::string::npos) {
    throw Failure(std::string("A pasta do PX-DATA está em branco: ") + kGiveTheLegacyFolder);
  }
  RefuseTheStoresDatabase(folder);
  const fs::path dir = PathFromUtf8(folder);
  const fs::path exact = dir / PathFromUtf8(file_name);
  std::error_code error;
  if (fs::is_regular_file(exact, error)) return exact;
  // Messages name the full path, also for a relative folder.
  fs::path shown = fs::absolute(exact, error);
  // If the absolute path cannot be worked out, the message falls back to the path as given.
  if (error) shown = exact;

  const fs::path search_dir = dir.empty() ? fs::path(".") : dir;
  // Tested before the directory check, which a file would also fail, so that the message can
  // suggest the file's parent folder.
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
  bool store_database = false;      // the folder holds TORVALE.FDB
  // The error_code forms keep a listing problem from throwing a filesystem exception; the loop
  // just ends, and what was gathered so far decides.
  for (fs::directory_iterator it(search_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = PathToUtf8(it->path().filename());
    // Has its own error code, so one entry that cannot be examined is skipped without ending the
    // loop.
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    if (EqualsIgnoringAsciiCase(name, file_name)) matches.push_back(it->path());
    if (EndsWithIgnoringAsciiCase(name, ".dbf")) tables.push_back(name);
    if (EqualsIgnoringAsciiCase(name, "TORVALE.FDB")) store_database = true;
  }
  // Only a single match is taken. Where letter case matters, a folder can hold both "a.dbf" and
  // "A.dbf", and choosing one could import the wrong data.
  if (matches.size() == 1) return matches.front();
  if (matches.empty() && tables.empty() && store_database) {
    throw Failure("A pasta informada como pasta do PX-DATA, " + PathToUtf8(shown.parent_path()) +
                  ", é a do banco de dados do Sorvan (tem o TORVALE.FDB e nenhuma tabela .DBF), não a pasta do "
                  "sistema antigo: " +
                  kGiveTheLegacyFolder);
  }
  if (matches.empty()) {
    std::string found;
    // Listing order is unspecified, so the names are sorted to keep the message stable. At most
    // eight are shown: 11 tables give eight names and "e mais 3".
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
  // The extension is replaced, not appended: "X.DBF" looks for "X.cpg".
  const std::string stem = PathToUtf8(table_file.stem()) + ".cpg";
  std::error_code error;
  const fs::path dir = table_file.parent_path().empty() ? fs::path(".") : table_file.parent_path();
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (!EqualsIgnoringAsciiCase(PathToUtf8(it->path().filename()), stem)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text;
    std::getline(in, text);
    // An empty file gives an empty text, which is distinct from the nothing returned when no such
    // file exists.
    return text;
  }
  return std::nullopt;
}

}  // namespace sorvan::legacy
