/*
 * Compares what the import is about to write with what Firebird's system tables say the database
 * will take. The caller passes the tables with their columns, and the generators; each check reads
 * the catalog through the caller's connection and returns the first problem it meets, or nullopt
 * when it finds none. For a table, the column list is read once and every rule is tested against
 * it, with a further query for triggers only when nothing else would fill a required column. The
 * row count and the unique-column list judge nothing and leave the use of their answers to the
 * caller.
 */
#include "target/target_checks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "target/catalog_query.h"
#include "target/fb_client.h"
#include "target/dataset_definitions.h"
#include "target/maintenance.h"
#include "target/sql_params.h"

namespace sorvan::target {
namespace {

// The flags merge what the column declares with what its domain declares, except identity, which
// is read from the column alone.
struct TargetColumn {
  std::string name;
  bool not_null = false;
  bool has_default = false;
  bool computed = false;
  bool identity = false;
};

std::vector<TargetColumn> ColumnsOf(Connection& connection, std::string_view table) {
  // An unset null flag is stored as NULL, hence the COALESCE: a column with no flag of its own
  // over a NOT NULL domain gives 0 + 1 > 0, so it counts as NOT NULL. TRIM drops any blank
  // padding, which would defeat the exact name comparisons made later.
  static const std::string kSql =
      "SELECT TRIM(RF.RDB$FIELD_NAME), "
      "CASE WHEN COALESCE(RF.RDB$NULL_FLAG, 0) + COALESCE(F.RDB$NULL_FLAG, 0) > 0 THEN 1 ELSE 0 END, "
      "CASE WHEN RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END, "
      "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, "
      "CASE WHEN RF.RDB$IDENTITY_TYPE IS NULL THEN 0 ELSE 1 END "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION";
  std::vector<TargetColumn> columns;
  for (const TextRow& row : ReadRows(connection, kSql, {std::string(table)})) {
    columns.push_back({row[0].value_or(""), row[1].value_or("0") == "1", row[2].value_or("0") == "1",
                       row[3].value_or("0") == "1", row[4].value_or("0") == "1"});
  }
  return columns;
}

// A BEFORE trigger of the table that names NEW.<column> may fill it; so may
// one whose source the database does not keep.
bool TriggerMayFill(Connection& connection, std::string_view table, const std::string& column) {
  // BEFORE triggers have odd type numbers (1 is BEFORE INSERT, 2 is AFTER INSERT), which MOD picks
  // out. CONTAINING ignores case and matches anywhere in the source, so a hit shows only that the
  // column may be filled.
  static const std::string kSql =
      "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ? AND MOD(RDB$TRIGGER_TYPE, 2) = 1 "
      "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
      "AND (RDB$TRIGGER_SOURCE IS NULL OR RDB$TRIGGER_SOURCE CONTAINING CAST(? AS VARCHAR(80)))";
  const auto rows = ReadRows(connection, kSql, {std::string(table), "NEW." + column});
  return !rows.empty() && rows[0][0].value_or("0") != "0";
}

bool Contains(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// `written` lists the columns the INSERT names, `assigned` those among the NOT NULL ones that need
// no further check. Missing columns are reported before any other column fault.
std::optional<SchemaProblem> TableProblem(Connection& connection, std::string_view table,
                                          std::span<const std::string_view> written,
                                          std::span<const std::string_view> assigned) {
  using Kind = SchemaProblem::Kind;
  const std::vector<TargetColumn> columns = ColumnsOf(connection, table);
  const std::string name(table);
  // A table the catalog does not know yields no column rows, so the empty list stands for a
  // missing table.
  if (columns.empty()) return SchemaProblem{Kind::kNoTable, name};
  for (std::string_view wanted : written) {
    const bool found =
        std::any_of(columns.begin(), columns.end(), [&](const TargetColumn& c) { return c.name == wanted; });
    if (!found) return SchemaProblem{Kind::kNoColumn, name, std::string(wanted)};
  }
  for (const TargetColumn& column : columns) {
    const bool in_insert = Contains(written, column.name);
    // This comes before the NOT NULL test: a computed column takes no value, so it is a problem
    // only when the INSERT names it.
    if (column.computed) {
      if (!in_insert) continue;
      return SchemaProblem{Kind::kComputedWritten, name, column.name};
    }
    if (!column.not_null || Contains(assigned, column.name)) continue;
    // The INSERT names every column, so NULL goes in explicitly: neither a
    // default nor a trigger fills it, and the row is refused before it is
    // sent.
    if (in_insert) return SchemaProblem{Kind::kNotNullSentNull, name, column.name};
    // Absent from the INSERT: the server fills it from a default, an
    // identity or a BEFORE trigger, if any.
    if (column.has_default || column.identity || TriggerMayFill(connection, table, column.name)) continue;
    // For example, a NOT NULL column outside both lists, with no default, no identity and a
    // trigger count of 0, ends here; a count of 1 would have let it pass.
    return SchemaProblem{Kind::kNotNullUnfilled, name, column.name};
  }
  return std::nullopt;
}

}  // namespace

// A read-only database shows itself in one of two ways: the query answers 1, or the read itself
// fails with the read-only error. Only the second carries the server's text; other database errors
// go on to the caller.
std::optional<SchemaProblem> ReadOnlyProblem(Connection& connection) {
  const SchemaProblem read_only{SchemaProblem::Kind::kReadOnly, connection.DatabaseName()};
  std::vector<TextRow> rows;
  try {
    rows = ReadRows(connection, "SELECT MON$READ_ONLY FROM MON$DATABASE");
  } catch (const DatabaseError& e) {
    // A transaction that may write cannot even start there.
    if (!e.Has(isc_read_only_database)) throw;
    SchemaProblem refused = read_only;
    refused.server_text = e.what();
    return refused;
  }
  if (!rows.empty() && rows[0][0].value_or("0") == "1") return read_only;
  return std::nullopt;
}

std::optional<SchemaProblem> TargetTablesProblem(Connection& connection, std::span<const WrittenTable> tables) {
  for (const WrittenTable& t : tables) {
    if (auto problem = TableProblem(connection, t.table, t.columns, t.filled)) return problem;
  }
  return std::nullopt;
}

std::optional<SchemaProblem> GeneratorsProblem(Connection& connection, std::span<const GeneratorLink> generators) {
  static const std::string kSql = "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?";
  for (const GeneratorLink& g : generators) {
    const auto rows = ReadRows(connection, kSql, {std::string(g.generator)});
    if (rows.empty() || rows[0][0].value_or("0") == "0") {
      return SchemaProblem{SchemaProblem::Kind::kNoGenerator, std::string(g.generator)};
    }
  }
  return std::nullopt;
}

int64_t RowCount(Connection& connection, std::string_view table) {
  // A table name cannot be a statement parameter, so it becomes part of the SQL text, and goes
  // through PlainIdentifier first.
  const auto rows = ReadRows(connection, "SELECT COUNT(*) FROM " + std::string(PlainIdentifier(table)));
  return rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
}

// Lists columns that are unique by themselves. An index over (A, B) is left out, since A alone may
// repeat; so are inactive and expression indexes. DISTINCT keeps a column with two such indexes
// from appearing twice. Nullable columns are listed too, and a unique index may still admit
// several NULLs.
std::vector<std::string> UniqueColumns(Connection& connection, std::string_view table) {
  static const std::string kSql =
      "SELECT DISTINCT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "WHERE I.RDB$RELATION_NAME = ? AND I.RDB$UNIQUE_FLAG = 1 AND I.RDB$SEGMENT_COUNT = 1 "
      "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND I.RDB$EXPRESSION_BLR IS NULL ORDER BY 1";
  std::vector<std::string> columns;
  for (const TextRow& row : ReadRows(connection, kSql, {std::string(table)})) columns.push_back(row[0].value_or(""));
  return columns;
}

}  // namespace sorvan::target
