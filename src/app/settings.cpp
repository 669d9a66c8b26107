/*
 * Builds the settings a run starts with. LoadSettings puts in the defaults, takes at most one
 * settings file and hands it to ReadFile, then lets two environment variables replace the user and
 * password. ReadFile gets the text as UTF-8 from FileText, goes line by line and checks each
 * section and key against kKeys before storing a value. All sources write into the same Settings
 * object, so their order is their precedence, and a connection value and its origin text have to
 * change together. Anything refused leaves as a Failure, so the caller gets no half-filled
 * settings.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/paths.h"
#include "core/trim.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/text_encoding.h"
#include "legacy/case_fold.h"
#include "legacy/code_page.h"
#include "legacy/code_page_choice.h"

namespace sorvan {
namespace {

std::string Trim(const std::string& s) {
  // The qualified name picks the shared two-argument Trim instead of this overload. '\r' has to be
  // in the set: the file is read in binary, so lines from Windows still end in it after getline
  // splits at '\n'.
  return std::string(sorvan::Trim(s, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }));
}

// The file's text as UTF-8, whichever way Notepad saved it: UTF-16 after its
// byte-order mark ("Unicode", little-endian, and "Unicode big endian"),
// UTF-8 with or without its mark, and a file that is not valid UTF-8 as
// Windows-1252 ("ANSI").
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  // A file that could not be opened leaves the stream failed without end-of-file, and that
  // combination throws here. An empty file passes and yields empty text.
  if (!in && !in.eof()) throw Failure("Não foi possível ler o arquivo de configuração " + PathToUtf8(file) + ".");
  std::string text = all.str();
  // The marks are tested before the UTF-8 check because UTF-16 text must be converted by its byte
  // order, which only the mark tells. The two mark bytes are cut off so they do not become part of
  // the first line.
  if (text.rfind("\xFF\xFE", 0) == 0) return Utf16ToUtf8(std::string_view(text).substr(2), false);
  if (text.rfind("\xFE\xFF", 0) == 0) return Utf16ToUtf8(std::string_view(text).substr(2), true);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (!IsValidUtf8(text)) text = legacy::TextDecoder("CP1252").ToUtf8(text);
  return text;
}

// A value in matching double or single quotes loses them, as Windows reads
// INI files (banco="C:\Sorvan\TORVALE.FDB").
std::string WithoutQuotes(std::string value) {
  // The size test keeps a lone quote character as it is, since its front and back are the same
  // character. Only the outer pair goes: "'a'" in double quotes keeps its single quotes.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// One accepted key and its section, written as FoldCase leaves them, because ReadFile compares
// them with folded input. A new key needs a row here and a branch in ReadFile; with the row alone
// it would be accepted and have no effect.
struct Key {
  std::string_view section;
  std::string_view name;
};
constexpr Key kKeys[] = {
    {"conexao", "usuario"},
    {"conexao", "servidor"},
    {"conexao", "banco"},
    {"conexao", "senha"},
    {"importacao", "transacao"},
    {"importacao", "aceitar_tabelas_vazias"},
    {"importacao", "aceitar_gatilhos_no_ensaio"},
    {"importacao", "aceitar_outras_conexoes"},
    {"importacao", "pasta_copias"},
    {"legado", "pagina_de_codigo"},
};

// Joins the section's keys in table order, so "importacao" starts "transacao,
// aceitar_tabelas_vazias". An empty result means the section has no row in kKeys, which ReadFile
// uses as its test for an unknown section.
std::string KeysOf(std::string_view section) {
  std::string names;
  for (const Key& k : kKeys) {
    if (k.section == section) names += (names.empty() ? "" : ", ") + std::string(k.name);
  }
  return names;
}

void ReadFile(const std::filesystem::path& file, Settings& settings) {
  const std::string shown = PathToUtf8(file);
  std::istringstream lines(FileText(file));
  std::string section, line;
  int number = 0;
  // Where each key was given, per section: a key given twice is refused, so
  // the technician never wonders which of the two counts.
  std::map<std::pair<std::string, std::string>, int> given;
  auto refuse = [&](const std::string& what) -> void {
    throw Failure("Linha " + std::to_string(number) + " do arquivo de configuração " + shown + ": " + what + ".");
  };
  // Sections, keys and the words a key accepts compare without regard to
  // case, as Windows reads INI files.
  while (std::getline(lines, line)) {
    // Blank and comment lines are counted too, so the number in a refusal matches what an editor
    // shows.
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = legacy::FoldCase(Trim(line.substr(1, line.size() - 2)));
      if (KeysOf(section).empty()) {
        refuse("seção desconhecida [" + Trim(line.substr(1, line.size() - 2)) +
               "]; as seções são [conexao], [importacao] e [legado]");
      }
      continue;
    }
    // Only the first '=' splits the line, so senha=a=b gives the value a=b. Values are trimmed
    // before losing their quotes, which lets quotes protect spaces at either end.
    const auto eq = line.find('=');
    if (eq == std::string::npos) refuse("esperava chave=valor ou [seção]");
    const std::string key = legacy::FoldCase(Trim(line.substr(0, eq)));
    const std::string value = WithoutQuotes(Trim(line.substr(eq + 1)));
    if (section.empty()) refuse("a chave " + key + " está fora de uma seção");
    const bool known = std::any_of(std::begin(kKeys), std::end(kKeys),
                                   [&](const Key& k) { return k.section == section && k.name == key; });
    if (!known) refuse("chave desconhecida " + key + " na seção [" + section + "]; aceitas: " + KeysOf(section));
    // try_emplace leaves an existing entry untouched, so first->second is still the earlier line's
    // number. Because the map is keyed by section name, a key repeated under a second header of
    // the same section is caught as well.
    if (const auto [first, added] = given.try_emplace({section, key}, number); !added) {
      refuse("a chave " + key + " da seção [" + section + "] já foi dada na linha " + std::to_string(first->second) +
             "; deixe só uma das duas");
    }
    // A connection setting, and that it came from this file.
    auto from_file = [&](std::string& setting, std::string& origin) {
      setting = value;
      origin = "arquivo " + shown;
    };
    if (key == "usuario") from_file(settings.user, settings.origins.user);
    else if (key == "servidor") from_file(settings.server, settings.origins.server);
    else if (key == "banco") from_file(settings.database, settings.origins.database);
    else if (key == "senha") {
      // A file others can read does not stop the load: the password stays unset and the reason is
      // stored, so ISC_PASSWORD can still supply one.
      if (IsPrivateToOwner(file)) {
        settings.password = value;
        settings.origins.password = "arquivo " + shown;
      } else {
        settings.password_problem = "A senha do arquivo " + shown +
                                    " não foi usada: o arquivo pode ser lido por outros usuários (" +
                                    HowToMakePrivate(file) + ").";
      }
    } else if (key == "transacao") {
      // This key can only switch the mode on; leaving it out keeps the default of false.
      const std::string mode = legacy::FoldCase(value);
      if (mode != "unica" && mode != "única") refuse("transacao=" + value + " não é aceito; aceito: unica");
      settings.single_transaction = true;
    } else if (key == "aceitar_tabelas_vazias" || key == "aceitar_gatilhos_no_ensaio" ||
               key == "aceitar_outras_conexoes") {
      // The conditional yields a reference to the chosen field, so one parse of sim or não serves
      // all three keys.
      bool& setting = key == "aceitar_tabelas_vazias"       ? settings.accept_empty_tables
                      : key == "aceitar_gatilhos_no_ensaio" ? settings.accept_rehearsal_triggers
                                                            : settings.accept_other_connections;
      const std::string answer = legacy::FoldCase(value);
      if (answer == "sim") setting = true;
      else if (answer == "não" || answer == "nao") setting = false;
      else refuse(std::string(key) + "=" + value + " não é aceito; aceito: sim ou não");
    } else if (key == "pasta_copias") {
      // Joining an empty path would quietly select the settings file's own folder. In the join
      // below an absolute path replaces that folder altogether.
      if (value.empty()) refuse("pasta_copias está vazia; dê a pasta onde guardar as cópias, ou tire a linha");
      // A relative folder is taken from the settings file's own folder.
      settings.copy_folder = PathToUtf8(file.parent_path() / PathFromUtf8(value));
    } else if (key == "pagina_de_codigo") {
      const auto page = legacy::CodePageFromSetting(value);
      if (!page) {
        refuse("pagina_de_codigo=" + value + " não é uma página de código aceita (" +
               std::string(legacy::AcceptedCodePages()) + ")");
      }
      settings.legacy_code_page = *page;
    }
  }
}

}  // namespace

// Tells an unset variable (nullopt) from one set to nothing (empty string). The null test must
// come first, as a std::string cannot be built from a null pointer.
std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

Settings LoadSettings(const std::filesystem::path& program_folder, const EnvironmentLookup& environment,
                      const std::filesystem::path& current_folder) {
  Settings settings;
  settings.database = PathToUtf8(program_folder / "TORVALE.FDB");
  settings.copy_folder = PathToUtf8(program_folder / kCopyFolderName);
  std::vector<std::filesystem::path> places = {program_folder / kSettingsFileName};
  std::error_code error;
  // When the two folders cannot be compared, equivalent returns false and the current folder is
  // still added as a second place to look.
  if (!current_folder.empty() && !std::filesystem::equivalent(program_folder, current_folder, error)) {
    places.push_back(current_folder / kSettingsFileName);
  }
  for (const std::filesystem::path& file : places) {
    // Tested before existence, since a folder of that name also exists. A folder in the first
    // place is refused even if the second place holds a proper file.
    if (std::filesystem::is_directory(file, error)) {
      throw Failure("O arquivo de configuração " + PathToUtf8(file) + " é uma pasta, não um arquivo.");
    }
    if (!std::filesystem::exists(file, error)) continue;
    settings.file = PathToUtf8(file);
    ReadFile(file, settings);
    // The first file found is the only one read; the two places are never merged.
    break;
  }
  // A variable set to an empty string counts as not given and leaves the earlier value and its
  // origin alone.
  if (auto user = environment("ISC_USER"); user && !user->empty()) {
    settings.user = *user;
    settings.origins.user = "variável ISC_USER";
  }
  if (auto password = environment("ISC_PASSWORD"); password && !password->empty()) {
    settings.password = *password;
    // The problem recorded for the file's password no longer applies once another password has
    // taken its place.
    settings.password_problem.clear();
    settings.origins.password = "variável ISC_PASSWORD";
  }
  return settings;
}

}  // namespace sorvan
