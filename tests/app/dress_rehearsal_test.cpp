// The dress rehearsal of the default mode, against targets richer than the
// sample schema: every row is tried on the server, behind a purge that is
// undone, before anything is emptied. So what the purge allows is not
// refused (a unique column an old row holds), and what the server refuses is
// found before the first DELETE, on an empty target and over an earlier
// import of the same store alike. Then what can only happen after the purge:
// a target that changes between the rehearsal and the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/import_run.h"
#include "support/json_reader.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::StoreFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// The small store, two of its clients with a CPF.
LegacyFolder Store() {
  LegacyFolder f = sorvan::testing::SmallStore();
  f.clientes[0].push_back({"CGCCLIE1", "12345678901"});
  f.clientes[1].push_back({"CGCCLIE1", "98765432100"});
  return f;
}

TEST(DressRehearsalTest, TargetSchemasOnAnEmptyTargetAndOverAnEarlierImport) {
  struct Case {
    const char* name;
    std::vector<std::string> ddl;  // each committed on its own
    bool imports;
    std::vector<std::string> expected;  // parts of the message
    std::function<void(const TestDatabase&)> check = nullptr;
  };
  const std::vector<Case> cases = {
      {"a unique index on a column that is not the key (the first client's CPF, held by an old row)",
       {"CREATE UNIQUE INDEX UQ_CLIENTES_CIC ON CLIENTES (CIC)"},
       true,
       {"Importação realizada com sucesso!!!"},
       [](const TestDatabase& db) {
         EXPECT_EQ(db.Count("CLIENTES"), 3);
         EXPECT_EQ(db.Rows("SELECT CIC FROM CLIENTES WHERE CODIGO = 1")[0][0], "123.456.789-01");
       }},
      {"a foreign key from products to sub-sections, which are written after the products",
       {"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_SUBSECAO FOREIGN KEY (SUBSECAO) REFERENCES SUBSECAO (CODIGO)"},
       false,
       {"Nenhuma linha seria gravada em PRODUTOS: todos os 5 registros", "FK_PRODUTO_SUBSECAO",
        "Nada foi apagado nem gravado no banco de dados.", "5 produtos não foram importados:",
        "O servidor recusou a linha de PRODUTOS: a chave estrangeira FK_PRODUTO_SUBSECAO de PRODUTOS não encontra",
        "(registro 1)"}},
      {"a CHECK constraint that refuses the last supplier",
       {"ALTER TABLE FORNECEDORES ADD CONSTRAINT CK_ULTIMO_FORNECEDOR CHECK (CODIGO <> 4)"},
       false,
       {"CK_ULTIMO_FORNECEDOR", "FORNE02I.DBF, registro 4.", "Nada foi apagado nem gravado no banco de dados.",
        "O servidor recusou a linha de FORNECEDORES: a restrição CHECK CK_ULTIMO_FORNECEDOR de FORNECEDORES "
        "recusou os valores da linha (servidor: Operation violates CHECK constraint CK_ULTIMO_FORNECEDOR"}},
      {"a trigger that refuses some products",
       {"CREATE EXCEPTION E_PRODUTO 'produto recusado pela loja'",
        "CREATE TRIGGER T_PRODUTO FOR PRODUTOS BEFORE INSERT AS BEGIN "
        "IF (NEW.CODIGO IN ('P2', 'P4')) THEN EXCEPTION E_PRODUTO; END"},
       true,
       {"Importação realizada com sucesso!!!",
        "2 produtos não foram importados:", "P2 (registro 2): ", "P4 (registro 4): ", "produto recusado pela loja",
        "P2 (registro 2): O servidor recusou a linha de PRODUTOS: um gatilho (trigger) de PRODUTOS recusou a linha: "
        "produto "
        "recusado pela loja (exceção E_PRODUTO)"},
       [](const TestDatabase& db) {
         const auto rows = db.Rows("SELECT TRIM(CODIGO) FROM PRODUTOS ORDER BY CODIGO");
         ASSERT_EQ(rows.size(), 3u);
         EXPECT_EQ(rows[0][0], "P1");
         EXPECT_EQ(rows[1][0], "P3");
         EXPECT_EQ(rows[2][0], "P5");
         EXPECT_EQ(db.Count("CLIENTES"), 3);
         EXPECT_EQ(db.Count("CONVENIOS"), 2);
       }},
  };
  for (const Case& c : cases) {
    for (const bool earlier_import : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (earlier_import ? ", over an earlier import" : ", on an empty target"));
      const StoreFolder written(Store());
      const auto& folder = written.path();
      TestDatabase db("dress_" + std::to_string(&c - cases.data()) + (earlier_import ? "_again" : "_empty"));
      if (earlier_import) {
        ASSERT_EQ(RunOnce(SettingsFor(db), folder).outcome, RunOutcome::kSuccess);
      }
      for (const std::string& statement : c.ddl) db.Execute({statement});
      const auto before = db.Snapshot();

      const OneRun run = RunOnce(SettingsFor(db), folder);
      EXPECT_EQ(run.outcome, c.imports ? RunOutcome::kSuccess : RunOutcome::kFailed) << run.text;
      for (const std::string& part : c.expected) EXPECT_NE(run.text.find(part), std::string::npos) << run.text;
      if (c.imports) {
        if (c.check) c.check(db);
      } else {
        EXPECT_EQ(db.Snapshot(), before) << run.text;
        // Refused in the rehearsal: the purge never began.
        EXPECT_FALSE(run.PurgeBegan());
      }
    }
  }
}

// The target changes between the rehearsal and the run (another program
// writes a row that makes a trigger refuse every product): the products
// are lost after the purge. The run still imports every later stage and sets
// the generators, then reports a failure naming the table, never a success.
TEST(DressRehearsalTest, StageThatLosesEveryRecordAfterThePurgeIsAFailureAfterTheLaterStages) {
  const StoreFolder written(Store());
  const auto& folder = written.path();
  TestDatabase db("dress_lost_after_purge");
  db.Execute({"CREATE TABLE BLOQUEIO (ID INTEGER)", "CREATE EXCEPTION E_BLOQUEIO 'produtos bloqueados'"});
  db.Execute(
      {"CREATE TRIGGER T_BLOQUEIO FOR PRODUTOS BEFORE INSERT AS BEGIN "
       "IF (EXISTS (SELECT 1 FROM BLOQUEIO)) THEN EXCEPTION E_BLOQUEIO; END"});
  const OneRun run = RunOnce(SettingsFor(db), folder, false, [&db](const std::string& caption) {
    if (caption == kPurgeCaption) db.Execute({"INSERT INTO BLOQUEIO VALUES (1)"});
  });
  EXPECT_EQ(run.outcome, RunOutcome::kFailed);
  EXPECT_NE(run.text.find("Nenhuma linha foi gravada em PRODUTOS: todos os 5 registros"), std::string::npos)
      << run.text;
  EXPECT_NE(run.text.find("produtos bloqueados"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("As outras tabelas foram importadas e os geradores foram acertados"), std::string::npos)
      << run.text;
  EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "close"), 0);
  EXPECT_EQ(db.Count("PRODUTOS"), 0);
  EXPECT_EQ(db.Count("CLIENTES"), 3);
  EXPECT_EQ(db.Count("SUBSECAO"), 2);
  EXPECT_EQ(db.Count("FORNECEDORES"), 4);
  EXPECT_EQ(db.Count("CONVENIOS"), 2);
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 3);
  EXPECT_EQ(db.Generator("GEN_CONVENIOS_ID"), 8);
}

// The report says what the server did in each step, by its own counts: the
// rehearsal undid everything it wrote before the purge, and the stages
// inserted their rows with nothing of the rehearsal left to remove first
// (no version backed out), on an empty target and over an earlier import.
TEST(DressRehearsalTest, ServerCountsShowTheRehearsalUndoneBeforeTheStagesInsert) {
  const StoreFolder written(Store());
  TestDatabase db("dress_server_counts");
  for (const char* pass : {"empty target", "over an earlier import"}) {
    SCOPED_TRACE(pass);
    const OneRun run = RunOnce(SettingsFor(db), written.path());
    ASSERT_EQ(run.outcome, RunOutcome::kSuccess) << run.text;
    const auto rehearsal = std::find_if(run.report.phases.begin(), run.report.phases.end(),
                                        [](const PhaseReport& p) { return p.phase == RunPhase::kRehearsing; });
    ASSERT_NE(rehearsal, run.report.phases.end());
    ASSERT_TRUE(rehearsal->server.has_value());
    EXPECT_GT(rehearsal->server->inserts, 0);
    EXPECT_EQ(rehearsal->server->backouts, rehearsal->server->inserts + rehearsal->server->deletes);
    ASSERT_FALSE(run.report.tables.empty());
    for (const TableReport& t : run.report.tables) {
      SCOPED_TRACE(t.table);
      ASSERT_TRUE(t.server.has_value());
      EXPECT_GE(t.server->inserts, t.rows);
      EXPECT_EQ(t.server->backouts, 0);
    }
    // The same figures in the report's JSON.
    const sorvan::testing::JsonValue json = sorvan::testing::ParseJson(ReportJson(run.report));
    for (const sorvan::testing::JsonValue& phase : json["etapas"].items) {
      if (phase["etapa"].text != "ensaio") continue;
      EXPECT_EQ(phase["servidor"]["insercoes"].number, static_cast<double>(rehearsal->server->inserts));
      EXPECT_EQ(phase["servidor"]["versoes_desfeitas"].number, static_cast<double>(rehearsal->server->backouts));
    }
    EXPECT_EQ(json["tabelas"][0]["servidor"]["versoes_desfeitas"].number, 0);
  }
}

// A quantity that cannot be read keeps the product, with its stock as 0, and
// says so: in the success text and the report, never silently.
TEST(DressRehearsalTest, StockThatCannotBeReadIsWrittenAsZeroAndListed) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = Store();
  store.estoque = {{{"CODMAT80", "P1"}, {"QTDMAT80", "12"}}, {{"CODMAT80", "P2"}, {"QTDMAT80", "1.2.3"}}};
  store.WriteTo(folder);
  TestDatabase db("dress_stock_zero");
  const OneRun run = RunOnce(SettingsFor(db), folder);
  ASSERT_EQ(run.outcome, RunOutcome::kSuccess) << run.error;
  const std::string message = run.Lines("message")[0];
  EXPECT_NE(message.find("1 produto teve o estoque gravado como 0:\nP2 (registro 2): "), std::string::npos) << message;
  EXPECT_NE(message.find("ESTLO80I.DBF"), std::string::npos) << message;
  EXPECT_EQ(run.Lines("stock0"), std::vector<std::string>{"stock0 P2"});
  EXPECT_EQ(db.Rows("SELECT ESTOQUEATUAL FROM PRODUTOS WHERE CODIGO = 'P1'")[0][0], "12.000");
  EXPECT_EQ(db.Rows("SELECT ESTOQUEATUAL FROM PRODUTOS WHERE CODIGO = 'P2'")[0][0], "0.000");
  const TableReport& produtos = run.report.tables[1];
  EXPECT_EQ(produtos.stock_zeroed, 1);
  EXPECT_NE(ReportText(run.report).find("Produtos com estoque gravado como 0 em PRODUTOS (1):"), std::string::npos);
}

}  // namespace
}  // namespace sorvan
