/*
 * Finds the rows in tables outside the purge that refer to a purged table. The foreign keys are
 * first narrowed to those that cross from outside into the purged set, whatever their delete rule;
 * then each one costs a COUNT query, and keys with no referring row are left out.
 */
#include "target/outside_references.h"

#include <algorithm>
#include <string>
#include <vector>

#include "target/catalog_query.h"
#include "target/foreign_keys.h"
#include "target/sql_params.h"

namespace sorvan::target {
namespace {

using Reference = ForeignKey;

// The keys of tables outside the purge referring to a purged table.
std::vector<Reference> ReferencesTo(Connection& connection, std::span<const std::string_view> purged) {
  // Compared exactly, so the purged names must be spelled as the system tables store them.
  auto in_purge = [&](const std::string& table) {
    return std::find(purged.begin(), purged.end(), table) != purged.end();
  };
  std::vector<Reference> found;
  for (ForeignKey& key : ForeignKeys(connection)) {
    // References among the purged tables are the purge's own business.
    if (!in_purge(key.table) && in_purge(key.referred)) found.push_back(std::move(key));
  }
  return found;
}

int64_t RowsReferring(Connection& connection, const Reference& r) {
  std::string sql = "SELECT COUNT(*) FROM " + QuotedIdentifier(r.table) + " WHERE ";
  // Joined by AND because a key with a NULL in one of its columns refers to no row: (5, NULL) is
  // not counted.
  for (size_t i = 0; i < r.columns.size(); ++i)
    sql += (i ? " AND " : "") + QuotedIdentifier(r.columns[i]) + " IS NOT NULL";
  const auto rows = ReadRows(connection, sql);
  return rows.empty() ? 0 : std::stoll(rows[0][0].value_or("0"));
}

}  // namespace

std::vector<ReferenceFromOutside> ReferencesFromOtherTables(Connection& connection,
                                                            std::span<const std::string_view> purged) {
  std::vector<ReferenceFromOutside> found;
  for (Reference& r : ReferencesTo(connection, purged)) {
    // Counted before the key is moved into the result, as the query needs its table and columns.
    const int64_t rows = RowsReferring(connection, r);
    if (rows != 0) found.push_back({std::move(r), rows});
  }
  return found;
}

}  // namespace sorvan::target
