// The transaction's scoped modes put back the mode before them as they go,
// whether their scope ends normally or by an exception: commits held stop
// holding (and an outer hold keeps holding), a read-only start becomes a
// writing one again, and a reservation is no longer taken at the next start.
#include "target/transaction_modes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "support/other_program.h"
#include "support/test_database.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"
#include "target/query.h"

namespace sorvan::target {
namespace {

using sorvan::testing::OtherProgram;
using sorvan::testing::TestDatabase;

const std::vector<std::string> kTable = {"CREATE TABLE T (ID INTEGER)"};

// A connection of the test, no mode set.
std::unique_ptr<Connection> Connected(const TestDatabase& db) {
  auto c = std::make_unique<Connection>();
  sorvan::testing::ConnectTo(*c, db);
  return c;
}

void Insert(Connection& connection, int id) {
  Query q(connection);
  q.SetSQL("INSERT INTO T VALUES (" + std::to_string(id) + ")");
  q.ExecSQL();
}

// Runs `inside` in a scope that ends by an exception.
void LeavingByAnException(const std::function<void()>& inside) {
  try {
    inside();
    throw std::runtime_error("fora do escopo");
  } catch (const std::runtime_error&) {
  }
}

TEST(TransactionModesTest, CommitsHeldStopHoldingWhenTheirScopeEndsByAnException) {
  TestDatabase db("modes_commits", kTable);
  const auto run = Connected(db);
  Connection& c = *run;
  {
    // Nested as the purge's hold within an all-or-nothing run's.
    const CommitsHeld outer(c.DefaultTransaction());
    LeavingByAnException([&] {
      const CommitsHeld inner(c.DefaultTransaction());
      Insert(c, 1);
    });
    Insert(c, 2);
    EXPECT_EQ(db.Count("T"), 0) << "the outer hold still holds";
  }
  EXPECT_EQ(db.Count("T"), 0);
  Insert(c, 3);
  EXPECT_EQ(db.Count("T"), 3) << "commits are no longer held";
}

TEST(TransactionModesTest, ReadOnlyEndsWithItsScopeByAnException) {
  TestDatabase db("modes_read_only", kTable);
  const auto run = Connected(db);
  Connection& c = *run;
  LeavingByAnException([&] {
    const ReadOnly read_only(c.DefaultTransaction());
    EXPECT_THROW(Insert(c, 1), DatabaseError);
    c.DefaultTransaction().Rollback();
  });
  // The next start writes again.
  Insert(c, 2);
  EXPECT_EQ(db.Count("T"), 1);
}

TEST(TransactionModesTest, TablesReservedAreNoLongerTakenOnceTheirScopeEndsByAnException) {
  TestDatabase db("modes_reserved", kTable);
  const auto run = Connected(db);
  Transaction& tr = run->DefaultTransaction();
  OtherProgram store(db);
  LeavingByAnException([&] {
    const TablesReserved reserved(tr, {"T"});
    tr.Handle();
    // Reserved for writing: another program's write is refused at once.
    EXPECT_THROW(Insert(store.connection, 1), DatabaseError);
    store.connection.DefaultTransaction().Rollback();
    tr.Rollback();
  });
  tr.Handle();  // started again, without the reservation
  Insert(store.connection, 2);
  store.connection.DefaultTransaction().Commit();
  EXPECT_EQ(db.Count("T"), 1);
}

}  // namespace
}  // namespace sorvan::target
