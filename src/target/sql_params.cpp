#include "target/sql_params.h"

#include "core/ascii.h"
#include "core/failure.h"
#include "target/findings.h"

namespace sorvan::target {
namespace {
bool IsNameChar(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$';
}
}  // namespace

PositionalSql ToPositional(std::string_view s) {
  PositionalSql out;
  out.sql.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\'' || c == '"') {  // literal or quoted name: copy through the closing quote
      size_t j = i + 1;
      while (j < s.size() && s[j] != c) ++j;
      out.sql.append(s.substr(i, j + 1 - i));
      i = j + 1;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t j = s.find("*/", i + 2);
      const size_t end = j == std::string_view::npos ? s.size() : j + 2;
      out.sql.append(s.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      const size_t j = s.find('\n', i);
      const size_t end = j == std::string_view::npos ? s.size() : j;
      out.sql.append(s.substr(i, end - i));
      i = end;
    } else if (c == ':' && i + 1 < s.size() && IsNameChar(s[i + 1])) {
      size_t j = i + 1;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      out.names.emplace_back(s.substr(i + 1, j - i - 1));
      out.sql += '?';
      i = j;
    } else {
      out.sql += c;
      ++i;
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
