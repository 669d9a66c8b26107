// The console's command line:
//   importacao-sorvan [--servidor HOST] [--banco PATH] [--usuario NAME]
//                     [--transacao-unica] [--aceitar-tabelas-vazias]
//                     [--aceitar-gatilhos-no-ensaio] [--aceitar-outras-conexoes]
//                     [--verificar] [--relatorio FILE]
//                     [--pagina-de-codigo N] [--pasta-copias PASTA] PASTA
//   importacao-sorvan [connection options] [--verificar] [--relatorio FILE]
//                     [--restaurar-copia-antiga] --desfazer COPIA
// plus --help and --version. --verificar (a dry run) is an option only,
// never a setting, so it is asked for each time. The password is never taken from the command
// line (ISC_PASSWORD or the settings file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvan::cli {

struct ConsoleOptions {
  std::optional<std::string> servidor, banco, usuario, relatorio, pasta_copias;
  // The copy to put back (a run that undoes an earlier one).
  std::optional<std::string> desfazer;
  bool restaurar_copia_antiga = false;
  std::optional<std::string> pagina_de_codigo;  // the converter's name, checked
  bool transacao_unica = false;
  bool aceitar_tabelas_vazias = false;
  bool aceitar_gatilhos_no_ensaio = false;
  bool aceitar_outras_conexoes = false;
  bool verificar = false;
  bool help = false;
  bool version = false;
  std::string pasta;
};

// Throws UsageError for anything it does not understand.
struct UsageError {
  std::string message;
};
ConsoleOptions ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace sorvan::cli
