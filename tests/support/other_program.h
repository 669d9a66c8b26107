// Another program's connection to a test database, as a till or the store's
// program keeps one: its changes wait for its own Commit (its commits are
// held while it lives), and what it leaves uncommitted is rolled back when
// it goes. Connected once made; the TestDatabase must outlive it.
#pragma once

#include "support/test_database.h"
#include "target/connection.h"
#include "target/transaction_modes.h"

namespace sorvan::testing {

struct OtherProgram {
  // The members are made first: the commits are held from the connection's start.
  explicit OtherProgram(const TestDatabase& db) { ConnectTo(connection, db); }

  target::Connection connection;
  target::CommitsHeld commits_held{connection.DefaultTransaction()};
};

}  // namespace sorvan::testing
