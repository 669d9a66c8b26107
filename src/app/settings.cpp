#include "app/settings.h"

#include <cstdlib>
#include <fstream>

#include "core/failure.h"
#include "core/platform.h"
#include "legacy/code_page_choice.h"

namespace sorvan {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void ReadFile(const std::filesystem::path& file, Settings& settings) {
  std::ifstream in(file);
  if (!in) throw Failure("Não foi possível ler o arquivo de configuração " + file.string());
  std::string section, line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      throw Failure("Linha " + std::to_string(number) + " inválida no arquivo de configuração " + file.string());
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (section == "conexao") {
      if (key == "usuario") settings.user = value;
      else if (key == "servidor") settings.server = value;
      else if (key == "banco") settings.database = value;
      else if (key == "senha") {
        if (IsPrivateToOwner(file)) {
          settings.password = value;
        } else {
          settings.password_problem = "A senha do arquivo " + file.string() +
                                      " não foi usada: o arquivo pode ser lido por outros usuários "
                                      "(use chmod 600).";
        }
      }
    } else if (section == "importacao" && key == "transacao") {
      settings.single_transaction = value == "unica";
    } else if (section == "legado" && key == "pagina_de_codigo") {
      const auto page = legacy::CodePageFromSetting(value);
      if (!page) {
        throw Failure("Linha " + std::to_string(number) + " do arquivo de configuração " + file.string() +
                      ": pagina_de_codigo=" + value + " não é uma página de código aceita (" +
                      std::string(legacy::AcceptedCodePages()) + ")");
      }
      settings.legacy_code_page = *page;
    }
  }
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

Settings LoadSettings(const std::filesystem::path& program_folder, const EnvironmentLookup& environment) {
  Settings settings;
  settings.database = (program_folder / "TORVALE.FDB").string();
  const auto file = program_folder / kSettingsFileName;
  if (std::filesystem::exists(file)) ReadFile(file, settings);
  if (auto user = environment("ISC_USER"); user && !user->empty()) settings.user = *user;
  if (auto password = environment("ISC_PASSWORD"); password && !password->empty()) {
    settings.password = *password;
    settings.password_problem.clear();
  }
  return settings;
}

}  // namespace sorvan
