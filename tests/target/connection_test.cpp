/*
 * Runs a connection through refused and successful attaches, then uses one to empty tables and set
 * generators. The connection tests point a Connection at a path and login, connect, and check both
 * the failure's message and the state left behind. The maintenance tests fill a database through
 * TestDatabase, act on it through a separate Connection and a scratch Query, and look again
 * through TestDatabase. Work done on the Connection therefore has to be committed, or lie outside
 * its transaction, to be seen by the checks.
 */
#include "target/connection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_database.h"
#include "stages/stage_table.h"
#include "target/maintenance.h"
#include "target/query.h"

namespace sorvan::target {
namespace {

using sorvan::testing::TestDatabase;
using sorvan::testing::TestServerLogin;

TEST(ConnectionTest, MissingDatabaseFileFailsWithTheClientsMessageAndCreatesNothing) {
  const auto path = sorvan::testing::TestDatabaseFolder() / "no-such-database.fdb";
  // A file left by an earlier run would spoil the test, so it goes first; remove just returns
  // false when there is none.
  std::filesystem::remove(path);
  Connection c;
  sorvan::testing::PointTo(c, TestServerLogin(), path);
  try {
    c.Connect();
    // FAIL returns from the test, so the checks after the catch run only once a ConnectFailure was
    // caught. An exception of another type escapes and fails the test as well.
    FAIL() << "connected to a missing file";
  } catch (const ConnectFailure& f) {
    EXPECT_NE(std::string(f.what()).find("I/O error during \"open\" operation for file"), std::string::npos)
        << f.what();
  }
  EXPECT_FALSE(c.Connected());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ConnectionTest, WrongPasswordIsAConnectFailure) {
  TestDatabase db("connection_wrong_password");
  auto login = db.Login();
  // The user, server and path stay those that work, so the refusal comes from the password alone.
  login.password += "-wrong";
  Connection c;
  sorvan::testing::PointTo(c, login, db.Path());
  try {
    c.Connect();
    FAIL() << "connected with a wrong password";
  } catch (const ConnectFailure& f) {
    EXPECT_NE(std::string(f.what()).find("Your user name and password are not defined"), std::string::npos) << f.what();
  }
  // A second configuration after the failure is accepted and connects.
  sorvan::testing::ConnectTo(c, db);
  EXPECT_TRUE(c.Connected());
}

TEST(ConnectionTest, SettingsAreRefusedWhileConnected) {
  TestDatabase db("connection_settings");
  Connection c;
  sorvan::testing::ConnectTo(c, db);
  EXPECT_THROW(c.SetPath("/elsewhere.fdb"), Failure);
  EXPECT_THROW(c.SetPassword("x"), Failure);
  // The refusal lasts only as long as the connection: once disconnected, SetPath is accepted
  // again.
  c.Disconnect();
  EXPECT_NO_THROW(c.SetPath(db.Path().string()));
}

// Each table logs its deletions through a trigger, so the order shows.
std::vector<std::string> PurgeOrderSchema() {
  // The log's ID comes from a generator, so sorting by it gives the order in which the deletions
  // happened.
  auto ddl = sorvan::testing::SchemaStatements(sorvan::testing::SchemaFile());
  ddl.push_back("CREATE TABLE PURGE_LOG (ID INTEGER, TABELA VARCHAR(31))");
  ddl.push_back("CREATE GENERATOR GEN_PURGE_LOG");
  for (const char* table :
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES"}) {
    // A Firebird trigger of this kind fires once for each deleted row, not once for each
    // statement. An emptied table that held no row would leave no line in the log.
    ddl.push_back(std::string("CREATE TRIGGER LOG_") + table + " FOR " + table +
                  " AFTER DELETE AS BEGIN INSERT INTO PURGE_LOG VALUES (NEXT VALUE FOR GEN_PURGE_LOG, '" + table +
                  "'); END");
  }
  return ddl;
}

TEST(MaintenanceTest, PurgeEmptiesTheDiscountsFirstThenTheSixTablesInOrder) {
  TestDatabase db("maintenance_purge", PurgeOrderSchema());
  // The two foreign keys go before the discount row is inserted. With them gone, deleting an
  // agreement or a sub-section cannot take that row along, so its line in the log shows a DELETE
  // on the discounts themselves.
  db.Execute({
      "INSERT INTO CLIENTES (CODIGO) VALUES (1)",
      "INSERT INTO PRODUTOS (CODIGO) VALUES ('A')",
      "INSERT INTO SECAO (CODIGO) VALUES (1)",
      "INSERT INTO SUBSECAO (CODIGO) VALUES (1)",
      "INSERT INTO CONVENIOS (CODIGO) VALUES (1)",
      "INSERT INTO FORNECEDORES (CODIGO) VALUES (1)",
      "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_CONVENIO",
      "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_SUBSECAO",
      "INSERT INTO DESCONTOCONVENIOSUBSECAO VALUES (1, 1, 0, 5)",
  });
  Connection c;
  sorvan::testing::ConnectTo(c, db);
  Query scratch(c);
  // PlanPurge is given the connection here, so it runs after the attach and after the two keys
  // were dropped.
  PurgeTargetTables(scratch, c.DefaultTransaction(), PlanPurge(c, sorvan::stages::PurgeOrder()),
                    CommitRule::kEachChange);
  // Seen from another attachment: every DELETE is committed already. The
  // discounts go first, without relying on a cascade the target may lack.
  const auto log = db.Rows("SELECT TABELA FROM PURGE_LOG ORDER BY ID");
  const char* expected[] = {
      "DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES"};
  // One row in each of seven tables gives seven lines. The ASSERT ends the test on another count,
  // since the loop below indexes the log by position.
  ASSERT_EQ(log.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(*log[i][0], expected[i]);
  for (const char* table : expected) EXPECT_EQ(db.Count(table), 0) << table;
}

TEST(MaintenanceTest, GeneratorsTakeTheHighestKeyOrZeroAndAreSeenByOthersAtOnce) {
  TestDatabase db("maintenance_generators");
  // CLIENTES should give 250 and SUBSECAO 42, although 3 goes in after 42: the highest key counts,
  // not the latest. CONVENIOS is empty and its generator starts at 77, so the 0 expected below
  // shows that a generator is also set back, not just raised.
  db.Execute({"INSERT INTO CLIENTES (CODIGO) VALUES (1)", "INSERT INTO CLIENTES (CODIGO) VALUES (250)",
              "INSERT INTO SUBSECAO (CODIGO) VALUES (42)", "INSERT INTO SUBSECAO (CODIGO) VALUES (3)",
              "SET GENERATOR GEN_CONVENIOS_ID TO 77"});
  Connection c;
  sorvan::testing::ConnectTo(c, db);
  Query scratch(c);
  for (const auto& g : sorvan::stages::GeneratorOrder()) AlteraGenerator(scratch, g.table, g.generator, g.key_column);
  // The query still holds its last statement, which shows its exact text and that CONVENIOS comes
  // last in GeneratorOrder.
  EXPECT_EQ(scratch.SQL(), "SET GENERATOR GEN_CONVENIOS_ID TO 0");
  // Read while this connection is still attached, from a second attachment.
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 250);
  EXPECT_EQ(db.Generator("GEN_SECAO_ID"), 0);
  EXPECT_EQ(db.Generator("GEN_SUBSECAO_ID"), 42);
  EXPECT_EQ(db.Generator("GEN_FORNECEDORES_ID"), 0);
  EXPECT_EQ(db.Generator("GEN_CONVENIOS_ID"), 0);
}

TEST(MaintenanceTest, GeneratorNamesMustBePlainIdentifiers) {
  TestDatabase db("maintenance_identifiers");
  Connection c;
  sorvan::testing::ConnectTo(c, db);
  Query scratch(c);
  // Each call has one bad name, first the table and then the key column, so each refusal can be
  // pinned to that argument.
  EXPECT_THROW(AlteraGenerator(scratch, "CLIENTES; DROP TABLE X", "GEN_CLIENTES_ID", "CODIGO"), Failure);
  EXPECT_THROW(AlteraGenerator(scratch, "CLIENTES", "GEN_CLIENTES_ID", "CODIGO)--"), Failure);
}

}  // namespace
}  // namespace sorvan::target
