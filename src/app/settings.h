// The program's settings: the target connection (user, password, server,
// database path) and the import mode. Sources, each overriding the one before:
// defaults; the file importacao-sorvan.ini in the program's folder, or when
// there is none there, in the current folder ([conexao] usuario, servidor,
// banco, senha; [importacao] transacao=unica, aceitar_tabelas_vazias=sim,
// aceitar_gatilhos_no_ensaio=sim, aceitar_outras_conexoes=sim,
// pasta_copias=PASTA; [legado]
// pagina_de_codigo);
// the environment variables ISC_USER and ISC_PASSWORD; then the console's
// options. An empty server means the embedded engine. A password in the file
// is used only when the file is readable by its owner alone; otherwise the
// connect fails saying why. The password is never printed.
// The file is read as Windows reads INI files: sections and keys without
// regard to case, UTF-16 or UTF-8 after a byte-order mark, UTF-8 without one,
// or Windows-1252 when it is not valid UTF-8; a value in quotes loses them.
// An unknown section or key, a key given twice in a section, a value a key
// does not accept, or a settings path that is a folder is refused with the
// file, the line(s) and what is accepted.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sorvan {

// Where each connection setting came from, in the operator's words
// ("padrão", "arquivo C:\...\importacao-sorvan.ini", "variável ISC_USER",
// "linha de comando"), for a failed connect's message.
struct SettingOrigins {
  std::string user = "padrão";
  std::string password = "nenhuma";
  std::string server = "padrão";
  std::string database = "padrão: pasta do programa";
};

struct Settings {
  std::string user = "SYSDBA";
  std::string password;
  std::string server = "localhost";
  std::string database;             // default: program folder + "TORVALE.FDB"
  bool single_transaction = false;  // all-or-nothing import
  // A legacy table without a live record may empty a target table that
  // holds rows (refused otherwise, before anything is deleted).
  bool accept_empty_tables = false;
  // The dress rehearsal may fire triggers that write outside the run's
  // transaction (refused otherwise, before anything runs).
  bool accept_rehearsal_triggers = false;
  // Other programs may stay connected to the database during the run (a
  // server's service connections); refused otherwise, before anything
  // changes. They are named in a notice.
  bool accept_other_connections = false;
  // Where each run keeps its copy of what it replaces (UTF-8); default: the
  // folder kCopyFolderName beside the program.
  std::string copy_folder;
  // The legacy tables' code page (a converter name) whatever their files
  // mark; empty lets each file decide.
  std::string legacy_code_page;
  // Why the settings file's password was not used; the connect reports it.
  std::string password_problem;
  // The settings file read (UTF-8 path), empty when none was found.
  std::string file;
  SettingOrigins origins;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnvironment(const char* name);

inline constexpr const char* kSettingsFileName = "importacao-sorvan.ini";
inline constexpr const char* kCopyFolderName = "copias";

// Throws Failure for a settings file that cannot be read or parsed.
// `current_folder`, when given, is where the file is looked for after the
// program's folder (a technician may keep it beside the legacy data).
Settings LoadSettings(const std::filesystem::path& program_folder,
                      const EnvironmentLookup& environment = ProcessEnvironment,
                      const std::filesystem::path& current_folder = {});

}  // namespace sorvan
