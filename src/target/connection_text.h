// Text the program sends the server in a statement's text or a transaction's
// parameters, in the connection's character set (ISO8859_1): the program
// holds UTF-8, the server reads the bytes it gets in the connection's set.
// A name read from the system tables reaches the server exactly as stored
// there, or the run is refused naming it: never a near form of it, which
// would name another table, or none.
#pragma once

#include <string>
#include <string_view>

#include "target/findings.h"

namespace sorvan::target {

// The connection's character set, as the connection declares it.
inline constexpr std::string_view kConnectionCharSet = "ISO8859_1";

// `utf8` in the connection's character set; a NameRefused (findings.h), of
// `kind`, when a character has no place in it.
std::string InConnectionCharSet(std::string_view utf8, NameOutsideCharSet::Kind kind);

}  // namespace sorvan::target
