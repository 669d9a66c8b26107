// The operator's sentences for what the server refused, and for the target
// layer's findings that travel as failures (target/findings.h): a row's
// refusal, the purge's, a code too long for its column, a text that is no
// number, a repeated value, a name outside the connection's character set,
// a fault of the program itself. Also the one wording of a lock conflict. Portuguese, LF line breaks; pure
// functions: no server, no state. The Worded overloads themselves are
// declared in target/findings.h and defined here.
#pragma once

#include <string>

#include "target/findings.h"

namespace sorvan {

// Where a lock conflict stopped the run: a row's write, or the purge.
enum class LockConflictAt { kRow, kPurge };

// The one wording of a lock conflict on `table` (another program changed
// rows of it and has not committed).
std::string LockConflictText(const std::string& table, LockConflictAt at);

}  // namespace sorvan
