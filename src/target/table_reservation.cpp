#include "target/table_reservation.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/text_encoding.h"
#include "target/catalog_query.h"
#include "target/connection_text.h"
#include "target/foreign_keys.h"
#include "target/fb_client.h"

namespace sorvan::target {
namespace {

using Names = std::vector<std::string>;

// Foreign-key table names the connection's character set cannot hold: the
// run could neither reserve such a table nor count its rows.
struct NamesOutsideCharSet {
  Names names;
  std::string server_text;
};

// The tables outside `tables` with a foreign key to one of them, in name
// order; throws NamesOutsideCharSet.
Names TablesReferringTo(Connection& connection, std::span<const std::string_view> tables) {
  auto listed = [&](const std::string& name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
  std::vector<ForeignKey> keys;
  try {
    keys = ForeignKeys(connection);
  } catch (const DatabaseError& e) {
    if (!e.Has(isc_transliteration_failed)) throw;
    Names outside;
    try {
      outside = ForeignKeyTablesOutsideCharSet(connection);
    } catch (const Failure&) {
      // Only for the message.
    }
    throw NamesOutsideCharSet{std::move(outside), e.what()};
  }
  Names found;
  for (const ForeignKey& key : keys) {
    if (listed(key.table) || !listed(key.referred)) continue;
    if (std::find(found.begin(), found.end(), key.table) == found.end()) found.push_back(key.table);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Which of the tables another transaction holds: each tried alone, without
// waiting, in the default transaction (which could not start with all).
Names TablesHeldByOthers(Transaction& transaction, const Names& written, const Names& read) {
  Names held;
  auto try_one = [&](const std::string& table, bool for_writing) {
    const TablesReserved one(transaction, for_writing ? Names{table} : Names{}, for_writing ? Names{} : Names{table});
    try {
      transaction.Handle();
      transaction.Rollback();
    } catch (const DatabaseError& e) {
      if (e.IsLockConflict()) held.push_back(table);
    } catch (const Failure&) {
      // Only for the message.
    }
  };
  for (const std::string& t : written) try_one(t, true);
  for (const std::string& t : read) try_one(t, false);
  return held;
}

}  // namespace

Reservation ReserveTables(Connection& connection, std::span<const std::string_view> tables) {
  Transaction& transaction = connection.DefaultTransaction();
  const Names written(tables.begin(), tables.end());
  Reservation result;
  try {
    result.referring = TablesReferringTo(connection, tables);
  } catch (NamesOutsideCharSet& outside) {
    result.names_outside_charset = std::move(outside.names);
    result.unreadable_names = true;
    result.server_text = std::move(outside.server_text);
    return result;
  }
  // A reference added between the look-up and the reservation is looked up
  // again under it: its table is reserved too.
  for (int attempt = 0;; ++attempt) {
    transaction.Commit();  // only reads so far
    auto mode = std::make_unique<TablesReserved>(transaction, written, result.referring);
    try {
      transaction.Handle();
    } catch (const DatabaseError& e) {
      if (!e.IsLockConflict()) throw;
      result.server_text = e.what();
      result.held = TablesHeldByOthers(transaction, written, result.referring);
      return result;
    }
    Names now;
    try {
      now = TablesReferringTo(connection, tables);
    } catch (NamesOutsideCharSet& outside) {
      transaction.Rollback();
      result.reserved = false;
      result.names_outside_charset = std::move(outside.names);
      result.unreadable_names = true;
      result.server_text = std::move(outside.server_text);
      return result;
    }
    const bool covered = std::all_of(now.begin(), now.end(), [&](const std::string& t) {
      return std::find(result.referring.begin(), result.referring.end(), t) != result.referring.end();
    });
    if (covered) {
      result.reserved = true;
      result.mode = std::move(mode);
      return result;
    }
    if (attempt == 2) {
      transaction.Rollback();
      result.references_kept_changing = true;
      return result;
    }
    for (std::string& t : now) {
      if (std::find(result.referring.begin(), result.referring.end(), t) == result.referring.end()) {
        result.referring.push_back(std::move(t));
      }
    }
  }
}

void StartUnreserved(Connection& connection) {
  Transaction& transaction = connection.DefaultTransaction();
  if (transaction.Active()) transaction.Rollback();
  transaction.Handle();
}

}  // namespace sorvan::target
