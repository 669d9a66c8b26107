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
// another transaction holds one of the tables, the result says so, with the
// tables held (each tried alone). The reservation lasts through every
// commit retaining and rollback retaining of the run, until its transaction
// ends. The Connection must be connected.
// A referring table's name goes into the reservation as stored, in the
// connection's character set; a name that set cannot hold refuses the run,
// naming it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/transaction_modes.h"

namespace sorvan::target {

struct Reservation {
  bool reserved = false;
  // When reserved: the mode that reserves the tables at every start of the
  // default transaction. The caller keeps it for as long as the tables are
  // to stay reserved (the run, to its end); the reservation of a running
  // transaction lasts until it ends.
  std::unique_ptr<TablesReserved> mode;
  // The referring tables reserved for reading (or that would have been), in
  // name order.
  std::vector<std::string> referring;
  // When not reserved: the tables another transaction holds, and the
  // server's own words.
  std::vector<std::string> held;
  std::string server_text;
  // The store's references kept changing while they were looked up (someone
  // is altering the database's structure): not reserved.
  bool references_kept_changing = false;
  // A store table's name the connection's character set cannot hold made
  // the foreign keys unreadable: not reserved. The names, read as their
  // bytes (may be empty when even that failed), and the server's words.
  bool unreadable_names = false;
  std::vector<std::string> names_outside_charset;
};

// Ends the default transaction (it must hold no change) and starts it again
// reserving `tables` and the tables that refer to them. When it cannot, the
// default transaction is left not started (or, for unreadable names, with
// nothing reserved), and no mode reserves anything.
Reservation ReserveTables(Connection& connection, std::span<const std::string_view> tables);

// Starts the default transaction again without reserving anything (a dry
// run that goes on without the reservation another connection holds).
void StartUnreserved(Connection& connection);

}  // namespace sorvan::target
