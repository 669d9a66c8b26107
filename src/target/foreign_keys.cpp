/*
 * Turns the system tables' rows into foreign keys, one ForeignKey per constraint. The joined query
 * gives one row per referring column, and the loop folds neighbouring rows together, so it depends
 * on the query's order. A second, separate reading takes table names as raw bytes, for the names
 * the first cannot read.
 */
#include "target/foreign_keys.h"

#include <optional>

#include "core/text_encoding.h"
#include "target/catalog_query.h"

namespace sorvan::target {

std::vector<ForeignKey> ForeignKeys(Connection& connection) {
  // A column refuses NULL by its own flag or by its domain's, so both are looked at.
  static const std::string kSql =
      "SELECT TRIM(FK.RDB$RELATION_NAME), TRIM(FK.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$DELETE_RULE), "
      "TRIM(UQ.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), "
      "IIF(COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1, 1, 0) "
      "FROM RDB$RELATION_CONSTRAINTS FK "
      "JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME "
      "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = FK.RDB$INDEX_NAME "
      "JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = FK.RDB$RELATION_NAME "
      "AND RF.RDB$FIELD_NAME = S.RDB$FIELD_NAME "
      "LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
      "ORDER BY FK.RDB$RELATION_NAME, FK.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION";
  std::vector<ForeignKey> keys;
  for (const TextRow& row : ReadRows(connection, kSql)) {
    const std::string table = row[0].value_or(""), constraint = row[1].value_or("");
    // A two-column key comes as two rows: the first opens the entry, the second only adds its
    // column. Without the ORDER BY, one key could be split into several entries.
    if (keys.empty() || keys.back().constraint != constraint || keys.back().table != table) {
      keys.push_back({constraint, table, {}, row[3].value_or(""), row[2].value_or("RESTRICT"), true});
    }
    keys.back().columns.push_back(row[4].value_or(""));
    // One NOT NULL column is enough to make the whole key not nullable.
    if (row[5].value_or("0") == "1") keys.back().nullable = false;
  }
  return keys;
}

std::vector<std::string> ForeignKeyTablesOutsideCharSet(Connection& connection) {
  static const std::string kSql =
      "SELECT DISTINCT CAST(TRIM(RDB$RELATION_NAME) AS VARCHAR(252) CHARACTER SET OCTETS) "
      "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'";
  std::vector<std::string> found;
  for (const TextRow& row : ReadRows(connection, kSql)) {
    // Each byte came back as one Latin-1 character: the bytes again.
    const std::optional<std::string> utf8 = Utf8ToLatin1Exactly(row[0].value_or(""));
    // The first conversion gave back the name's bytes, the second asks whether the name itself
    // fits Latin-1. "€" is three bytes and fails the second, so its table is listed; "É" passes
    // and is left out.
    if (utf8 && !Utf8ToLatin1Exactly(*utf8)) found.push_back(EnsureUtf8(*utf8));
  }
  return found;
}

}  // namespace sorvan::target
