// Checks of the target database made before anything in it changes, from
// its system tables:
//  - every table and column the import writes exists;
//  - no column of those tables would refuse every row: NOT NULL, without a
//    default, not computed, not filled by a BEFORE trigger, and left empty by
//    the import (absent from its INSERT, or never assigned by its stage);
//  - the five generators exist.
// Each failure names the table and column (or generator) in the operator's
// words. The Connection must be connected.
#pragma once

#include <string_view>

#include "target/connection.h"

namespace sorvan::target {

void CheckTargetTables(Connection& connection);
void CheckGeneratorsExist(Connection& connection);

// Whether `table` (one of the program's own names) holds any row.
bool TableHasRows(Connection& connection, std::string_view table);

// Whether `column` alone is the primary key or a unique key of `table`.
bool IsUniqueKey(Connection& connection, std::string_view table, std::string_view column);

}  // namespace sorvan::target
