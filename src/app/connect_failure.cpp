#include "app/connect_failure.h"

#include "target/connect_hint.h"
#include "target/fb_client.h"

namespace sorvan {

namespace {

// The client library's line; none when the library itself could not be
// loaded (the failure's text says why).
std::string ClientLibraryLine() {
  try {
    return "\r\nCliente Firebird: " + target::ClientLibrary().Text();
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace

std::string ConnectAttemptLines(const ConnectFailure& failure, const Settings& s) {
  const SettingOrigins& o = s.origins;
  std::string text = "\r\nTentativa: ";
  text += s.server.empty() ? "sem servidor, o arquivo aberto direto (" + o.server + ")"
                           : "servidor " + s.server + " (" + o.server + ")";
  text += "; banco " + s.database + " (" + o.database + "); usuário " + s.user + " (" + o.user + "); senha: " +
          o.password + "; arquivo de configuração: " +
          (s.file.empty() ? "nenhum na pasta do programa nem na pasta atual" : s.file) + ".";
  const std::string hint =
      target::ConnectHint(failure.Codes(), {s.server, s.database, !s.password.empty()});
  if (!hint.empty()) text += "\r\n" + hint;
  return text + ClientLibraryLine();
}

}  // namespace sorvan
