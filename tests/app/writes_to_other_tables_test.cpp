// What the server did to the store's other tables, watched on the server:
// the dress rehearsal (and the all-or-nothing import before its commit)
// compares the server's own record figures of the run's attachment before
// and after. A store whose tables are tied by triggers instead of foreign
// keys (a DELETE trigger on the clients deleting their sales, one on the
// sales deleting their items) would lose every sale with the purge; an
// UPDATE trigger a cascade fires, or a statement run by EXECUTE STATEMENT,
// gets past any reading of the triggers' text. The run is refused before the
// purge (undone whole in the all-or-nothing mode), the store exactly as
// before; what an autonomous transaction committed is told as staying.
#include <gtest/gtest.h>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kImportModes;
using sorvan::testing::OneRun;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TestDatabase;
using sorvan::testing::WithoutTable;

// Sales and sale items without a foreign key, with the old client's and the
// old product's sales.
const std::vector<std::string> kSales = {
    "CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER)",
    "CREATE TABLE ITENSVENDA (VENDA INTEGER, PRODUTO VARCHAR(13))",
    "CREATE TABLE CAIXA (ID INTEGER, ITENS INTEGER)",
};
const std::vector<std::string> kSaleRows = {
    "INSERT INTO VENDAS VALUES (1, 900)",         "INSERT INTO VENDAS VALUES (2, 900)",
    "INSERT INTO VENDAS VALUES (3, 5)",           "INSERT INTO ITENSVENDA VALUES (1, 'OLD')",
    "INSERT INTO ITENSVENDA VALUES (1, 'OUTRO')", "INSERT INTO ITENSVENDA VALUES (2, 'OLD')",
    "INSERT INTO ITENSVENDA VALUES (3, 'OUTRO')", "INSERT INTO CAIXA VALUES (1, 4)",
};

TEST(WritesToOtherTablesTest, CascadesByTriggersAreRefusedBeforeThePurgeTheStoreExactlyAsBefore) {
  struct Case {
    const char* name;
    std::vector<std::string> triggers;
    std::vector<std::string> told;  // lines of the refusal
  };
  const std::vector<Case> cases = {
      {"a DELETE trigger on the clients deleting their sales, one on the sales deleting their items",
       {"CREATE TRIGGER T_CLIENTES_VENDAS FOR CLIENTES AFTER DELETE AS BEGIN "
        "DELETE FROM VENDAS WHERE CLIENTE = OLD.CODIGO; END",
        "CREATE TRIGGER T_VENDAS_ITENS FOR VENDAS AFTER DELETE AS BEGIN "
        "DELETE FROM ITENSVENDA WHERE VENDA = OLD.ID; END"},
       {"\n- VENDAS: 2 linhas apagadas\n", "\n- ITENSVENDA: 3 linhas apagadas\n"}},
      {"a DELETE trigger on the products deleting their items, whose UPDATE of the till a cascade fires",
       {"CREATE TRIGGER T_PRODUTOS_ITENS FOR PRODUTOS AFTER DELETE AS BEGIN "
        "DELETE FROM ITENSVENDA WHERE PRODUTO = OLD.CODIGO; END",
        "CREATE TRIGGER T_ITENS_CAIXA FOR ITENSVENDA AFTER DELETE AS BEGIN "
        "UPDATE CAIXA SET ITENS = ITENS - 1; END"},
       {"\n- ITENSVENDA: 2 linhas apagadas\n", "\n- CAIXA: 2 linhas alteradas\n"}},
      {"a DELETE trigger whose statement runs through EXECUTE STATEMENT",
       {"CREATE TRIGGER T_CLIENTES_VENDAS FOR CLIENTES AFTER DELETE AS BEGIN "
        "EXECUTE STATEMENT ('DELETE FROM VENDAS WHERE CLIENTE = ?') (OLD.CODIGO); END"},
       {"\n- VENDAS: 2 linhas apagadas\n"}},
  };
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  for (const Case& c : cases) {
    for (const RunMode& mode : kImportModes) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      TestDatabase db("other_tables_" + std::to_string(&c - cases.data()));
      for (const std::string& statement : kSales) db.Execute({statement});
      for (const std::string& statement : c.triggers) db.Execute({statement});
      FillWithOldRows(db);
      db.Execute(kSaleRows);
      const auto before = db.Snapshot();

      const OneRun run = RunIn(mode, SettingsFor(db), folder);
      EXPECT_EQ(run.outcome, RunOutcome::kFailed) << run.text;
      for (const std::string& line : c.told) EXPECT_NE(run.text.find(line), std::string::npos) << run.text;
      EXPECT_NE(run.text.find("que a importação grava em tabelas da loja que ela não substitui"), std::string::npos)
          << run.text;
      EXPECT_EQ(run.text.find("fora da transação"), std::string::npos) << run.text;
      // Sales and items survive, and the replaced tables are as they were.
      EXPECT_EQ(db.Snapshot(), before) << run.text;
      if (!mode.single) {
        // Refused in the rehearsal: the purge never began.
        EXPECT_NE(run.text.find(kNothingChangedText), std::string::npos) << run.text;
        EXPECT_FALSE(run.PurgeBegan());
      } else {
        EXPECT_NE(run.text.find("A importação foi desfeita por inteiro"), std::string::npos) << run.text;
      }
    }
  }
}

// A till's queue filled by a packaged procedure in an autonomous
// transaction, from a trigger on the products. Called by name, the check of
// the triggers' text finds it through the package; called through EXECUTE
// STATEMENT, the server's figures do, and tell the queue's rows as staying.
TEST(WritesToOtherTablesTest, AutonomousWritesThroughAPackagedProcedureAreToldAsStaying) {
  const std::vector<std::string> package = {
      "CREATE TABLE FILA (CODIGO VARCHAR(13))",
      "CREATE PACKAGE PKG_FILA AS BEGIN PROCEDURE ENFILERA (CODIGO VARCHAR(13)); END",
      "CREATE PACKAGE BODY PKG_FILA AS BEGIN PROCEDURE ENFILERA (CODIGO VARCHAR(13)) AS BEGIN "
      "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA VALUES (:CODIGO); END END",
  };
  const std::string by_name =
      "CREATE TRIGGER T_FILA FOR PRODUTOS AFTER INSERT AS BEGIN EXECUTE PROCEDURE PKG_FILA.ENFILERA(NEW.CODIGO); END";
  const std::string by_statement =
      "CREATE TRIGGER T_FILA FOR PRODUTOS AFTER INSERT AS BEGIN "
      "EXECUTE STATEMENT ('EXECUTE PROCEDURE PKG_FILA.ENFILERA(?)') (NEW.CODIGO); END";
  struct Case {
    const char* name;
    std::string trigger;
    bool accept;
    RunOutcome outcome;
    int64_t queued;  // entries the run added to the queue
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"called by name: the text check names the packaged procedure",
       by_name,
       false,
       RunOutcome::kFailed,
       0,
       {"\n- T_FILA (PRODUTOS): pelo procedimento PKG_FILA.ENFILERA: IN AUTONOMOUS TRANSACTION",
        "--aceitar-gatilhos-no-ensaio", kNothingChangedText}},
      {"called by name, the rehearsal's firing accepted",
       by_name,
       true,
       RunOutcome::kSuccess,
       10,
       {"Gravado por gatilhos (triggers) fora da transação durante o ensaio no servidor:\n- FILA: 5 linhas "
        "inseridas fora da transação da importação (transação autônoma): essas ficam no banco",
        "Importação realizada com sucesso!!!"}},
      {"called through EXECUTE STATEMENT: only the server's figures see it",
       by_statement,
       false,
       RunOutcome::kFailed,
       5,
       {"\n- FILA: 5 linhas inseridas fora da transação da importação (transação autônoma): essas ficam no banco",
        "menos o que foi gravado fora da transação da importação",
        "Ficam no banco só as linhas que gatilhos (triggers) gravaram fora da transação da importação"}},
  };
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db("other_tables_queue_" + std::to_string(&c - cases.data()));
    for (const std::string& statement : package) db.Execute({statement});
    db.Execute({c.trigger});
    FillWithOldRows(db);  // queues the old product
    const int64_t queued_before = db.Count("FILA");
    const auto before = db.Snapshot();
    Settings s = SettingsFor(db);
    s.accept_rehearsal_triggers = c.accept;
    const OneRun run = RunOnce(s, folder);
    ASSERT_EQ(run.outcome, c.outcome) << run.text;
    for (const std::string& part : c.told) EXPECT_NE(run.text.find(part), std::string::npos) << run.text;
    EXPECT_EQ(db.Count("FILA") - queued_before, c.queued);
    if (c.outcome == RunOutcome::kFailed) {
      // Only the queue's entries stay.
      EXPECT_EQ(WithoutTable(db.Snapshot(), "FILA"), WithoutTable(before, "FILA"));
      EXPECT_FALSE(run.PurgeBegan());
    } else {
      EXPECT_EQ(db.Count("PRODUTOS"), 5);
    }
  }
}

}  // namespace
}  // namespace sorvan
