/*
 * Turns the error codes of a failed connection into advice in Portuguese for the operator. The
 * cases are tried in order and the first that fits answers: login, network, a Windows path given
 * to a server, then a file that could not be opened. An empty text means there is no advice for
 * these codes.
 */
#include "target/connect_hint.h"

#include <firebird/Interface.h>

#include <algorithm>

#include "core/ascii.h"

namespace sorvan::target {

namespace {

bool HasAny(const std::vector<intptr_t>& codes, std::initializer_list<intptr_t> wanted) {
  return std::any_of(codes.begin(), codes.end(),
                     [&](intptr_t c) { return std::find(wanted.begin(), wanted.end(), c) != wanted.end(); });
}

// "C:\...", "D:/..." or "\\server\share\...".
bool IsWindowsPath(const std::string& path) {
  // The length is tested first so that a short path is not read past its end; "C:dados" does not
  // count, having no separator after the colon.
  return (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         path.rfind("\\\\", 0) == 0;
}

// Compared exactly as written, so "LOCALHOST" counts as remote; this only changes the wording of
// the file hint.
bool IsLocal(const std::string& server) {
  return server.empty() || server == "localhost" || server == "127.0.0.1" || server == "::1";
}

}  // namespace

std::string ConnectHint(const std::vector<intptr_t>& codes, const ConnectAttempt& a) {
  const std::string where = a.server.empty() ? "o arquivo (sem servidor)" : "o servidor " + a.server;
  if (HasAny(codes, {isc_login, isc_login_same_as_role_name})) {
    if (!a.password_given) {
      return "O que fazer: nenhuma senha foi dada. Defina a variável ISC_PASSWORD ou a chave senha= na seção "
             "[conexao] do arquivo importacao-sorvan.ini (que só o dono pode ler).";
    }
    return "O que fazer: " + where + " recusou o usuário e a senha. Confira os dois (a senha diferencia "
           "maiúsculas de minúsculas).";
  }
  if (HasAny(codes, {isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_net_read_err,
                     isc_net_write_err})) {
    return "O que fazer: " + where + " não respondeu. Confira o nome do servidor, se o serviço do Firebird está "
           "rodando nele e se a porta 3050 não está bloqueada por um firewall.";
  }
  // Must stay before the plain file case: isc_io_error belongs to both, and the general hint would
  // hide this one. With no server named, a Windows path goes on to the case below.
  if (IsWindowsPath(a.database) && !a.server.empty() && HasAny(codes, {isc_unavailable, isc_io_error})) {
    return "O que fazer: " + a.database + " é um caminho do Windows. Se " + where +
           " não for Windows, use o caminho do banco como ele o vê (por exemplo /dados/TORVALE.FDB).";
  }
  if (HasAny(codes, {isc_io_error, isc_io_open_err})) {
    const std::string missing = a.server.empty() ? "o arquivo " + a.database + " não foi encontrado"
                                                 : where + " não encontrou o arquivo " + a.database;
    return "O que fazer: " + missing + ". Confira o caminho do banco" +
           (IsLocal(a.server) ? "" : " como o servidor o vê") + " (chave banco= ou opção --banco).";
  }
  // Reached, for example, by isc_unavailable alone when the path is not a Windows one.
  return "";
}

}  // namespace sorvan::target
