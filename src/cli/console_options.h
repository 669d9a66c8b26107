// The console's command line:
//   importacao-sorvan [--servidor HOST] [--banco PATH] [--usuario NAME]
//                     [--transacao-unica] PASTA
// plus --help and --version. The password is never taken from the command
// line (ISC_PASSWORD or the settings file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvan::cli {

struct ConsoleOptions {
  std::optional<std::string> servidor, banco, usuario;
  bool transacao_unica = false;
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
