// What the purge would do to the store's other tables: every foreign key of a
// table outside `purged` that refers to one of the purged tables is looked up
// in the target's system tables, with how many of its rows refer to purged
// rows (every row whose key columns are all filled: the purge deletes every
// row of those tables). With any such row the purge would delete rows of that
// table too (ON DELETE CASCADE), change them (SET NULL, SET DEFAULT) or be
// refused (NO ACTION, RESTRICT), so the run is refused: each such key is a
// finding (the table, the constraint, the action, the number of rows), worded
// by the app layer. Names read from the system tables reach the counting
// query as quoted identifiers. The Connection must be connected.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/foreign_keys.h"

namespace sorvan::target {

struct ReferenceFromOutside {
  ForeignKey key;    // table, constraint, columns, referred, rule
  int64_t rows = 0;  // rows of key.table that refer to purged rows
};

// The keys with rows referring to purged rows, in the order the keys are read.
std::vector<ReferenceFromOutside> ReferencesFromOtherTables(Connection& connection,
                                                            std::span<const std::string_view> purged);

}  // namespace sorvan::target
