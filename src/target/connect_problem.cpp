/*
 * Sorts a failed connect's error codes into one ConnectProblem by testing groups of codes in a
 * fixed order. The first group that matches decides, whatever order the codes arrive in.
 */
#include "target/connect_problem.h"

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
  // The size test comes first, so a path shorter than three characters is never indexed past its
  // end.
  return (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         path.rfind("\\\\", 0) == 0;
}

}  // namespace

bool IsLocalServer(const std::string& server) {
  return server.empty() || server == "localhost" || server == "127.0.0.1" || server == "::1";
}

ConnectProblem ReadConnectProblem(const std::vector<intptr_t>& codes, const ConnectAttempt& a) {
  if (HasAny(codes, {isc_login, isc_login_same_as_role_name})) {
    return a.password_given ? ConnectProblem::kLoginRefused : ConnectProblem::kNoPassword;
  }
  if (HasAny(codes,
             {isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_net_read_err, isc_net_write_err})) {
    return ConnectProblem::kServerNotReached;
  }
  // isc_io_error also belongs to the group below, so this narrower case must come first:
  // "C:\a.fdb" with a server set stops here, while with no server it falls through to
  // kDatabaseNotFound.
  if (IsWindowsPath(a.database) && !a.server.empty() && HasAny(codes, {isc_unavailable, isc_io_error})) {
    return ConnectProblem::kWindowsPathOnOtherServer;
  }
  if (HasAny(codes, {isc_io_error, isc_io_open_err})) return ConnectProblem::kDatabaseNotFound;
  return ConnectProblem::kNone;
}

}  // namespace sorvan::target
