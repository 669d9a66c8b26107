// The client speaks positional '?' markers only; statements here are written
// with named parameters (":CODIGO"). PositionalSql turns the names into
// markers, outside strings, quoted names and comments, and lists the names in
// marker order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvan::target {

struct PositionalSql {
  std::string sql;
  std::vector<std::string> names;
};

PositionalSql ToPositional(std::string_view named_sql);

// `name` when it is a plain SQL identifier (letters, digits, '_' and '$', not
// starting with a digit); a Failure otherwise. For the program's own table,
// column and generator names, checked before they reach a statement's text.
std::string_view PlainIdentifier(std::string_view name);

// `name` as a quoted SQL identifier (dialect 3): in double quotes, an inner
// double quote doubled. For names read from the system tables, exactly as
// stored there (case and spaces included).
std::string QuotedIdentifier(std::string_view name);
// Whether `name` must be quoted to be read as itself: anything but a plain
// identifier in upper case (the server folds unquoted names to upper case).
bool NeedsQuotes(std::string_view name);

}  // namespace sorvan::target
