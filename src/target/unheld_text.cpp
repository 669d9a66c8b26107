#include "target/unheld_text.h"

#include <algorithm>

#include "core/text_encoding.h"
#include "target/catalog_query.h"
#include "target/connection_text.h"
#include "target/sql_params.h"

namespace sorvan::target {

bool IsTransliterationRefusal(const DatabaseError& e) { return e.Has(isc_transliteration_failed); }

std::vector<UnheldText> TextsColumnsCannotHold(Connection& connection, std::string_view table, const Message& row) {
  // The table's text columns (CHAR, VARCHAR) declared in a character set
  // other than the connection's and other than those that hold any
  // character.
  static const std::string kSql =
      "SELECT TRIM(RF.RDB$FIELD_NAME), TRIM(CS.RDB$CHARACTER_SET_NAME) FROM RDB$RELATION_FIELDS RF "
      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
      "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$FIELD_TYPE IN (14, 37) "
      "AND CS.RDB$CHARACTER_SET_NAME NOT IN ('NONE', 'OCTETS', 'UTF8', 'UNICODE_FSS', ?)";
  std::vector<UnheldText> found;
  try {
    for (const TextRow& column : ReadRows(connection, kSql, {std::string(table), std::string(kConnectionCharSet)})) {
      const std::string name = column[0].value_or(""), charset = column[1].value_or("");
      size_t at = 0;
      while (at < row.Count() && row.Item(at).name != name) ++at;
      // A column the INSERT leaves out, or NULL, holds nothing of the row.
      if (at == row.Count() || row.IsNull(at) || NeedsQuotes(charset)) continue;
      const std::string latin1 = row.AsLatin1(at);
      const std::string value = Latin1ToUtf8(latin1);
      const std::string length = std::to_string(std::max<size_t>(latin1.size(), 1));
      // The server's own answer: the value as the connection sent it, cast
      // to the column's character set.
      try {
        ReadRows(connection,
                 "SELECT CAST(CAST(? AS VARCHAR(" + length + ") CHARACTER SET " + std::string(kConnectionCharSet) +
                     ") AS VARCHAR(" + length + ") CHARACTER SET " + charset + ") FROM RDB$DATABASE",
                 {value});
      } catch (const DatabaseError& e) {
        if (IsTransliterationRefusal(e)) found.push_back({name, value, charset});
      }
    }
  } catch (const DatabaseError&) {
    // Only for the message: the refusal is told without the column.
  }
  return found;
}

}  // namespace sorvan::target
