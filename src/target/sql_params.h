// The client speaks positional '?' markers only; statements here are written
// with named parameters (":CODIGO"). SqlPieces reads a statement's text the
// one way every rewrite of it here needs: quoted literals and names,
// comments, markers and the plain text between. PositionalSql turns the
// names into markers and lists them in marker order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvan::target {

struct SqlPiece {
  enum Kind {
    kText,         // plain text
    kQuoted,       // a literal ('...') or a quoted name ("..."), quotes included
    kComment,      // /* ... */ or -- to the end of the line (the line break is text)
    kNamedMarker,  // :NAME; `text` is the name without the colon
    kMarker,       // ?
  };
  Kind kind;
  std::string_view text;
};

// The pieces of `sql`, in order; joined again (a named marker with its
// colon) they give `sql` back. An unclosed quote or comment runs to the end.
std::vector<SqlPiece> SqlPieces(std::string_view sql);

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
