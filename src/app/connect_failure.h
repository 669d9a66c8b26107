// The text shown when the connect fails, after the program's first line
// ("Falha ao conectar no banco de dados!!!") and the failure's own text:
// what was tried (server, database path, user, each with where it came
// from, and where the password came from), what to check for the common
// failures, and which client library was used. Also the words for the
// client library: the one in use, or why none could be.
#pragma once

#include <string>

#include "app/settings.h"
#include "core/failure.h"
#include "target/connect_problem.h"
#include "target/fb_client.h"

namespace sorvan {

// Lines to append, each starting with a line break (LF); empty
// for a failure that happened before any attempt (the settings' password
// refused).
std::string ConnectAttemptLines(const ConnectFailure& failure, const Settings& settings);

// What to check for a problem the connect ran into; empty for kNone.
std::string ConnectHint(target::ConnectProblem problem, const target::ConnectAttempt& attempt);

// "file (version)", then "; não usada: file: why" for each file found
// before it that could not be used.
std::string ClientLibraryText(const target::ClientLibraryInfo& info);

}  // namespace sorvan
