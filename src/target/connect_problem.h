// What a failed connect ran into, from the client's error codes: the login
// refused (or no password given at all), the database file not found by the
// server, the server not reached, a Windows path sent to a server that is
// not Windows. kNone when the codes say nothing the client's own message
// does not. The app layer words what to check (app/connect_failure.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvan::target {

struct ConnectAttempt {
  std::string server;    // empty: the embedded engine
  std::string database;  // the path as sent
  bool password_given = false;
};

enum class ConnectProblem {
  kNone,
  kNoPassword,
  kLoginRefused,
  kServerNotReached,
  kWindowsPathOnOtherServer,
  kDatabaseNotFound,
};

ConnectProblem ReadConnectProblem(const std::vector<intptr_t>& codes, const ConnectAttempt& attempt);

// Whether `server` names this machine (or is empty: the embedded engine).
bool IsLocalServer(const std::string& server);

}  // namespace sorvan::target
