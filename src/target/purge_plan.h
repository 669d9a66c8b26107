// How the purge empties the replaced tables when the store's database has
// foreign keys among them (SUBSECAO.SECAO -> SECAO, a product referring to
// another product): decided once from the system tables, before anything
// changes, and followed alike by the dress rehearsal, the real purge and the
// dry run, so the dry run says what the real run will do.
//
// A referring table is emptied before the table it refers to; among tables
// with no key between them the caller's order stands. A key that acts on
// delete (CASCADE, SET NULL) never stops a DELETE, but is still followed
// where an order exists. Where no order works (a table referring to itself,
// two tables referring to each other), the referring columns of a plain key
// (NO ACTION, RESTRICT, SET DEFAULT) are cleared first (UPDATE ... SET col =
// NULL, in the purge's own unit) when every column of the key takes NULL;
// when one does not, no order can empty the tables and the plan holds the
// keys that stop it, for the run to refuse before anything changes.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/foreign_keys.h"

namespace sorvan::target {

// One foreign key from a replaced table to a replaced table.
// A foreign key from one replaced table to another (or to itself).
using KeyAmongReplaced = ForeignKey;

struct PurgePlan {
  // The tables in the order their DELETEs run.
  std::vector<std::string> order;
  // Keys whose referring columns are set to NULL before the first DELETE.
  std::vector<KeyAmongReplaced> cleared_first;
  // The keys no order can get past; non-empty: the purge cannot run.
  std::vector<KeyAmongReplaced> blocking;

  bool Possible() const { return blocking.empty(); }
  // The tables the purge updates before its DELETEs, once each.
  std::vector<std::string> ClearedTables() const {
    std::vector<std::string> tables;
    for (const KeyAmongReplaced& key : cleared_first) {
      if (std::find(tables.begin(), tables.end(), key.table) == tables.end()) tables.push_back(key.table);
    }
    return tables;
  }
};

// The plan for `tables` (in the order wanted when no key says otherwise)
// under `keys`; keys not among `tables` are ignored.
PurgePlan PlanPurge(std::span<const std::string_view> tables, const std::vector<KeyAmongReplaced>& keys);

// The foreign keys among `tables`, read from the target's system tables.
std::vector<KeyAmongReplaced> KeysAmong(Connection& connection, std::span<const std::string_view> tables);

// PlanPurge with the target's own keys.
PurgePlan PlanPurge(Connection& connection, std::span<const std::string_view> tables);

}  // namespace sorvan::target
