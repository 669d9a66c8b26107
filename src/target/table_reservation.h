// The run's hold on the tables it replaces, and on the store's tables that
// refer to them. From before the checks until the generators are set, the
// run's one transaction reserves the replaced tables for writing in an
// import (no other transaction may write them, others may read), for
// reading in a dry run; and every table with a foreign key to one of them
// for reading (protected read: others may read, no other transaction may
// write), so no row that the purge would cut, change or be stopped by can
// appear there after the references were checked. The referring tables are
// looked up again once the reservation is held, and one found then is
// reserved too. So a second run, or the store's program, cannot mix its
// rows into an import, and an uncommitted change by another program is
// found before anything is emptied. The reservation does not wait: when
// another transaction holds one of the tables, ReserveTables fails at once,
// naming the tables held and the programs connected to the database (except
// for a dead run of ours, below). The
// reservation lasts through every commit retaining and rollback retaining
// of the run, until its transaction ends. A referring table's name goes into
// the reservation as stored, in the connection's character set; a name that
// set cannot hold refuses the run, naming it.
// The Connection must be connected; the transaction's next start reserves.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

// Ends the default transaction (it must hold no change) and starts it again
// reserving `tables` and the tables that refer to them.
// Returns the referring tables reserved, in name order. When the tables are
// held by an earlier run of this program on this machine whose process is
// gone (its attachment outlived it), that attachment is ended (the server
// rolls back its transaction), `tell` is given the text saying so, and the
// reservation is tried again; any other holder refuses the run, saying how
// the server's administrator ends an attachment.
std::vector<std::string> ReserveTables(Connection& connection, std::span<const std::string_view> tables,
                                       const std::function<void(const std::string&)>& tell = {});

}  // namespace sorvan::target
