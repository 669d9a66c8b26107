// The transaction's scoped modes put back the mode before them as they go,
// whether their scope ends normally or by an exception: commits held stop
// holding (and an outer hold keeps holding), a read-only start becomes a
// writing one again, and a reservation is no longer taken at the next start.
// Changes undone at a mark leave nothing behind for later writes.
#include "target/transaction_modes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support/other_program.h"
#include "support/test_database.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"
#include "target/query.h"
#include "target/server_work.h"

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

// Many rows written while commits are held, then undone; then the same keys
// inserted again with a commit each, as the import's stages do after their
// rehearsal. What the server had to undo or remove, before and after the
// inserts, in its own counts.
struct UndoneThenInserted {
  ServerWork at_undo;
  ServerWork inserting_again;
};

UndoneThenInserted UndoManyRowsThenInsertThemAgain(Connection& connection, bool marked, int rows) {
  Transaction& tr = connection.DefaultTransaction();
  auto insert_all = [&] {
    Query q(connection);
    q.SetSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
             ") DO BEGIN INSERT INTO K VALUES (:I); I = I + 1; END END");
    q.ExecSQL();
  };
  UndoneThenInserted seen;
  {
    const CommitsHeld held(tr);
    tr.Handle();
    std::optional<UndoMark> mark;
    if (marked) mark.emplace(tr);
    insert_all();
    const ServerWork before_undo = ReadServerWork(connection);
    if (mark) mark->Undo();
    tr.RollbackRetaining();
    seen.at_undo = ReadServerWork(connection) - before_undo;
  }
  const ServerWork before = ReadServerWork(connection);
  insert_all();  // committed (retaining) as it runs
  seen.inserting_again = ReadServerWork(connection) - before;
  return seen;
}

// Past some tens of thousands of changes the server rolls a transaction back
// without undoing them: they stay as a dead transaction's versions, and each
// insert of the same key removes one first. Undone at the mark, nothing is
// left for the inserts to remove, and the transaction keeps running.
TEST(TransactionModesTest, ChangesUndoneAtAMarkLeaveNothingForLaterInsertsToRemove) {
  constexpr int kRows = 120000;  // above the point where a rollback stops undoing
  struct Case {
    bool marked;
    int64_t undone_at_the_end;
    int64_t removed_by_the_inserts;
  };
  for (const Case& c : {Case{true, kRows, 0}, Case{false, 0, kRows}}) {
    SCOPED_TRACE(c.marked ? "undone at the mark" : "rolled back only");
    TestDatabase db("modes_undo_mark", {"CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY)"});
    const auto run = Connected(db);
    const UndoneThenInserted seen = UndoManyRowsThenInsertThemAgain(*run, c.marked, kRows);
    EXPECT_EQ(seen.at_undo.backouts, c.undone_at_the_end);
    EXPECT_EQ(seen.inserting_again.inserts, kRows);
    EXPECT_EQ(seen.inserting_again.backouts, c.removed_by_the_inserts);
    run->DefaultTransaction().Commit();
    EXPECT_EQ(db.Count("K"), kRows);
  }
}

}  // namespace
}  // namespace sorvan::target
