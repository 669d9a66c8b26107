// What to check after a failed connect, in Portuguese, from the client's
// error codes: the login refused (or no password given at all), the
// database file not found by the server, the server not reached, a Windows
// path sent to a server that is not Windows. Empty when the codes say
// nothing the client's own message does not.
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

std::string ConnectHint(const std::vector<intptr_t>& codes, const ConnectAttempt& attempt);

}  // namespace sorvan::target
