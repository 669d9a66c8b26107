// The server's record figures for the run's attachment, read from short
// transactions of their own while the run's transaction goes on: writes in
// that transaction told from those an autonomous transaction committed, the
// replaced tables and a global temporary table left out, and each reading
// fresh (a transaction keeps the monitoring snapshot of its first read until
// it ends, so a reading in the run's own transaction would show the figures
// of its first read forever).
#include "target/record_figures.h"

#include <gtest/gtest.h>

#include "support/test_database.h"
#include "target/catalog_query.h"
#include "target/connection.h"
#include "target/query.h"
#include "target/transaction_modes.h"

namespace sorvan::target {
namespace {

using sorvan::testing::TestDatabase;

TEST(RecordFiguresTest, WritesInTheRunsTransactionAndOutsideItAreToldApart) {
  TestDatabase db(
      "record_figures",
      {"CREATE TABLE TROCADA (ID INTEGER)", "CREATE TABLE VIZINHA (ID INTEGER)", "CREATE TABLE FILA (ID INTEGER)",
       "CREATE GLOBAL TEMPORARY TABLE RASCUNHO (ID INTEGER) ON COMMIT DELETE ROWS", "INSERT INTO VIZINHA VALUES (1)",
       "INSERT INTO VIZINHA VALUES (2)",
       "CREATE TRIGGER T_TROCADA FOR TROCADA AFTER INSERT AS BEGIN "
       "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA VALUES (NEW.ID); "
       "UPDATE VIZINHA SET ID = ID + 1 WHERE ID = 1; INSERT INTO RASCUNHO VALUES (NEW.ID); END"});
  Connection connection;
  const CommitsHeld held(connection.DefaultTransaction());
  sorvan::testing::ConnectTo(connection, db);
  Query scratch(connection);

  const RecordFigures before = ReadRecordFigures(connection);
  for (const char* sql :
       {"INSERT INTO TROCADA VALUES (1)", "INSERT INTO TROCADA VALUES (2)", "DELETE FROM VIZINHA WHERE ID = 2"}) {
    scratch.SetSQL(sql);
    scratch.ExecSQL();
  }
  const RecordFigures middle = ReadRecordFigures(connection);
  scratch.SetSQL("INSERT INTO TROCADA VALUES (3)");
  scratch.ExecSQL();
  const RecordFigures after = ReadRecordFigures(connection);
  // The run's transaction was never ended by a reading.
  EXPECT_EQ(middle.transaction_id, before.transaction_id);
  EXPECT_EQ(after.transaction_id, before.transaction_id);
  ASSERT_TRUE(connection.DefaultTransaction().Active());

  const std::string_view replaced[] = {"TROCADA"};
  auto writes = WritesToOtherTables(before, middle, replaced);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].table, "FILA");
  EXPECT_EQ(writes[0].outside.inserted, 2);
  EXPECT_FALSE(writes[0].in_run.Any());
  EXPECT_EQ(writes[1].table, "VIZINHA");
  // One update by the first trigger (the second finds no row 1), one delete:
  // the row the update made 2 and the one that was 2 already.
  EXPECT_EQ(writes[1].in_run.updated, 1);
  EXPECT_EQ(writes[1].in_run.deleted, 2);
  EXPECT_FALSE(writes[1].outside.Any());

  // The second reading is fresh: the third row's queue entry shows.
  writes = WritesToOtherTables(before, after, replaced);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].outside.inserted, 3);
  writes = WritesToOtherTables(middle, after, replaced);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].table, "FILA");
  EXPECT_EQ(writes[0].outside.inserted, 1);

  connection.DefaultTransaction().Rollback();
  // Undone in the run's transaction; the autonomous entries stay.
  EXPECT_EQ(db.Count("VIZINHA"), 2);
  EXPECT_EQ(db.Count("FILA"), 3);
  connection.Disconnect();
}

}  // namespace
}  // namespace sorvan::target
