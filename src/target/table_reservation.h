// The run's hold on the tables it replaces. From before the checks until the
// generators are set, the run's one transaction reserves them: for writing
// in an import (no other transaction may write them, others may read), for
// reading in a dry run (no other transaction may write them meanwhile). So
// a second run, or the store's program, cannot mix its rows into an import,
// and an uncommitted change by another program is found before anything is
// emptied. The reservation does not wait: when another transaction holds one
// of the tables, ReserveTables fails at once, saying which programs are
// connected to the database (one of them holds it). The reservation lasts
// through every commit retaining and rollback retaining of the run, until
// its transaction ends.
// The Connection must be connected; the transaction's next start reserves.
#pragma once

#include <span>
#include <string_view>

#include "target/connection.h"

namespace sorvan::target {

// Ends the default transaction (it must hold no change) and starts it again
// reserving `tables`.
void ReserveTables(Connection& connection, std::span<const std::string_view> tables);

}  // namespace sorvan::target
