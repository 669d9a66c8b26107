// What the purge would do to the store's other tables: every foreign key of a
// table outside `purged` that refers to one of the purged tables is looked up
// in the target's system tables, with how many of its rows refer to purged
// rows (every row whose key columns are all filled: the purge deletes every
// row of those tables). With any such row the purge would delete rows of that
// table too (ON DELETE CASCADE), change them (SET NULL, SET DEFAULT) or be
// refused (NO ACTION, RESTRICT), so the check refuses, naming the table, the
// constraint, the action and the number of rows. Names read from the system
// tables reach the counting query as quoted identifiers.
// The Connection must be connected.
#pragma once

#include <span>
#include <string_view>

#include "target/connection.h"

namespace sorvan::target {

void CheckReferencesFromOtherTables(Connection& connection, std::span<const std::string_view> purged);

}  // namespace sorvan::target
