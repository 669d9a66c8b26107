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
  explicit OtherProgram(const TestDatabase& db) {
    connection.SetUsername(db.Login().user);
    connection.SetPassword(db.Login().password);
    connection.SetServer(db.Login().server);
    connection.SetPath(db.Path().string());
    connection.Connect();
  }

  target::Connection connection;
  target::CommitsHeld commits_held{connection.DefaultTransaction()};
};

}  // namespace sorvan::testing
