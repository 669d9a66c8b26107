/*
 * Splits SQL text into pieces in a single pass, so that a colon or question mark inside quotes or
 * comments is never taken for a parameter. ToPositional builds on those pieces to swap names for
 * '?' markers. The identifier functions stand apart and decide how a name may be written into a
 * statement.
 */
#include "target/sql_params.h"

#include "core/ascii.h"
#include "core/failure.h"
#include "target/findings.h"

namespace sorvan::target {
namespace {
bool IsNameChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$'; }
}  // namespace

// The pieces are views into `s`, so its text must outlive them. For "A=:B" the result is the text
// "A=" and the named marker "B".
std::vector<SqlPiece> SqlPieces(std::string_view s) {
  std::vector<SqlPiece> pieces;
  size_t text_from = 0;
  // Emits the plain text pending since the last piece, then the new piece. Without that first step
  // the text between two markers would be lost.
  auto add = [&](size_t from, size_t to, SqlPiece::Kind kind, std::string_view text) {
    if (text_from < from) pieces.push_back({SqlPiece::kText, s.substr(text_from, from - text_from)});
    pieces.push_back({kind, text});
    text_from = to;
  };
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    // The '\0' stands for the end of the text and matches no test below, so a final ':', '/' or
    // '-' stays plain text.
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    size_t end = i + 1;
    if (c == '\'' || c == '"') {
      // A doubled quote inside is two pieces that join back the same.
      end = s.find(c, i + 1);
      end = end == std::string_view::npos ? s.size() : end + 1;
      add(i, end, SqlPiece::kQuoted, s.substr(i, end - i));
    } else if (c == '/' && next == '*') {
      end = s.find("*/", i + 2);
      end = end == std::string_view::npos ? s.size() : end + 2;
      add(i, end, SqlPiece::kComment, s.substr(i, end - i));
    } else if (c == '-' && next == '-') {
      end = s.find('\n', i);
      if (end == std::string_view::npos) end = s.size();
      add(i, end, SqlPiece::kComment, s.substr(i, end - i));
    } else if (c == ':' && IsNameChar(next)) {
      while (end < s.size() && IsNameChar(s[end])) ++end;
      add(i, end, SqlPiece::kNamedMarker, s.substr(i + 1, end - i - 1));
    } else if (c == '?') {
      add(i, end, SqlPiece::kMarker, s.substr(i, 1));
    }
    i = end;
  }
  if (text_from < s.size()) pieces.push_back({SqlPiece::kText, s.substr(text_from)});
  return pieces;
}

PositionalSql ToPositional(std::string_view s) {
  PositionalSql out;
  out.sql.reserve(s.size());
  for (const SqlPiece& piece : SqlPieces(s)) {
    if (piece.kind == SqlPiece::kNamedMarker) {
      // A repeated name is listed once per use: ":A + :A" becomes "? + ?" with the names A, A.
      out.names.emplace_back(piece.text);
      out.sql += '?';
    } else {
      out.sql += piece.text;
    }
  }
  return out;
}

std::string_view PlainIdentifier(std::string_view name) {
  bool ok = !name.empty() && !IsAsciiDigit(name[0]);
  for (char c : name) ok = ok && IsNameChar(c);
  if (!ok) throw ProgramFailure({ProgramFault::Kind::kInvalidSqlName, std::string(name)});
  return name;
}

// Lower case letters call for quotes because folding would change them: "Codigo" needs them,
// "CODIGO" does not. An empty name or a leading digit needs them too.
bool NeedsQuotes(std::string_view name) {
  bool plain = !name.empty() && !IsAsciiDigit(name[0]);
  for (char c : name) plain = plain && IsNameChar(c) && !(c >= 'a' && c <= 'z');
  return !plain;
}

std::string QuotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace sorvan::target
