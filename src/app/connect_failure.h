// The text shown when the connect fails, after the program's first line
// ("Falha ao conectar no banco de dados!!!") and the failure's own text:
// what was tried (server, database path, user, each with where it came
// from, and where the password came from), what to check for the common
// failures, and which client library was used.
#pragma once

#include <string>

#include "app/settings.h"
#include "core/failure.h"

namespace sorvan {

// Lines to append, each starting with CR LF (the boxes' line break); empty
// for a failure that happened before any attempt (the settings' password
// refused).
std::string ConnectAttemptLines(const ConnectFailure& failure, const Settings& settings);

}  // namespace sorvan
