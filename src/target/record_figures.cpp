/*
 * Reads the server's write counters per table, for the whole attachment and for the run's
 * transaction, and compares two such readings. Both sets of counters go through the same mapping
 * from rows to figures. Subtracting the earlier reading leaves what was written in between, and
 * subtracting the transaction's share from the attachment's leaves what other transactions wrote.
 */
#include "target/record_figures.h"

#include <algorithm>

#include "target/catalog_query.h"
#include "target/fb_client.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// The store's tables: neither system tables nor global temporary tables
// (RDB$RELATION_TYPE 4 and 5), whose rows no other connection ever sees.
constexpr const char* kFigures =
    "SELECT TRIM(t.MON$TABLE_NAME), r.MON$RECORD_INSERTS, r.MON$RECORD_UPDATES, r.MON$RECORD_DELETES "
    "FROM MON$TABLE_STATS t "
    "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
    "JOIN RDB$RELATIONS rel ON rel.RDB$RELATION_NAME = t.MON$TABLE_NAME AND COALESCE(rel.RDB$SYSTEM_FLAG, 0) = 0 "
    "AND COALESCE(rel.RDB$RELATION_TYPE, 0) NOT IN (4, 5) ";

// Rows with the same table name are added together, and a null counter adds 0.
std::map<std::string, TableWrites, std::less<>> Figures(const std::vector<TextRow>& rows) {
  std::map<std::string, TableWrites, std::less<>> figures;
  auto number = [](const std::optional<std::string>& v) { return v ? std::stoll(*v) : 0; };
  for (const TextRow& row : rows) {
    TableWrites& w = figures[row[0].value_or("")];
    w.inserted += number(row[1]);
    w.updated += number(row[2]);
    w.deleted += number(row[3]);
  }
  return figures;
}

TableWrites Minus(const TableWrites& a, const TableWrites& b) {
  return {a.inserted - b.inserted, a.updated - b.updated, a.deleted - b.deleted};
}

// A table without figures counts as all zeros, so one first written after the earlier reading
// still gets a full difference.
TableWrites At(const std::map<std::string, TableWrites, std::less<>>& figures, std::string_view table) {
  const auto it = figures.find(table);
  return it == figures.end() ? TableWrites{} : it->second;
}

}  // namespace

// The transaction number is asked before the side transaction starts, on the run's own
// transaction; asked through `reading`, it would be the side transaction's number and the second
// query would pick the wrong counters. Both monitoring queries share one side transaction, so they
// see the same snapshot.
RecordFigures ReadRecordFigures(Connection& connection) {
  RecordFigures figures;
  // The run's transaction, asked in that transaction.
  figures.transaction_id =
      std::stoll(ReadRows(connection, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").at(0).at(0).value_or("0"));
  // Monitoring tables read as they are now (see SideTransaction).
  SideTransaction reading(connection);
  figures.attachment = Figures(ReadRows(connection, reading.Handle(),
                                        std::string(kFigures) +
                                            "JOIN MON$ATTACHMENTS a ON a.MON$STAT_ID = t.MON$STAT_ID "
                                            "WHERE t.MON$STAT_GROUP = 1 AND a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
  figures.transaction = Figures(ReadRows(connection, reading.Handle(),
                                         std::string(kFigures) +
                                             "JOIN MON$TRANSACTIONS x ON x.MON$STAT_ID = t.MON$STAT_ID "
                                             "WHERE t.MON$STAT_GROUP = 2 AND x.MON$TRANSACTION_ID = " +
                                             std::to_string(figures.transaction_id)));
  reading.Commit();
  return figures;
}

std::vector<OtherTableWrites> WritesToOtherTables(const RecordFigures& before, const RecordFigures& after,
                                                  std::span<const std::string_view> replaced) {
  // The transaction's counters can be subtracted only when both readings saw the same transaction;
  // a new one starts its counts from zero.
  const bool same_transaction = before.transaction_id == after.transaction_id;
  std::vector<OtherTableWrites> found;
  for (const auto& [table, now] : after.attachment) {
    if (std::find(replaced.begin(), replaced.end(), table) != replaced.end()) continue;
    const TableWrites all = Minus(now, At(before.attachment, table));
    // Say the attachment's inserts go from 10 to 15 and the transaction's from 4 to 6: 5 in all, 2
    // in the run, 3 outside. Had the transaction changed in between and the new one counted 2,
    // nothing is subtracted from those 2, and the other 3 are again outside, the earlier
    // transaction's writes among them.
    const TableWrites own =
        Minus(At(after.transaction, table), same_transaction ? At(before.transaction, table) : TableWrites{});
    OtherTableWrites w{table, own, Minus(all, own)};
    if (w.in_run.Any() || w.outside.Any()) found.push_back(std::move(w));
  }
  return found;
}

}  // namespace sorvan::target
