// Store copy files written by hand in tests, laid out as the copy's format
// says: the header from the given tables and generators, the caller's
// statements, then the trailer with the row count and the digest of every
// byte before it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvan::testing {

using NamedCounts = std::vector<std::pair<std::string, int64_t>>;

// From the first line to "SET AUTODDL OFF;\n".
std::string CopyHeaderText(const NamedCounts& tables, const NamedCounts& generators);

// `text` with "-- linhas: <rows>" and the digest line after it.
std::string WithTrailer(const std::string& text, int64_t rows);

// The header, `statements` (each ending in "\n"), and the trailer.
std::string HandCopy(const NamedCounts& tables, const NamedCounts& generators, const std::string& statements,
                     int64_t rows);

}  // namespace sorvan::testing
