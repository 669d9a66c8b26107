// The store around a run: from the checks to the purge's commit nothing the
// purge could touch may change behind the run's back. A till posting a sale
// (tables referring to the replaced ones) while the run checks or rehearses
// is kept out until the run ends, so no sale is cut by the purge. A user
// who may not do all the run will do is refused before anything changes. A
// trigger writing outside the run's transaction is never fired by a dress
// rehearsal the technician was not told of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/limited_user.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/other_program.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/test_database.h"
#include "target/connection.h"
#include "target/query.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kEveryMode;
using sorvan::testing::LimitedUser;
using sorvan::testing::OneRun;
using sorvan::testing::OtherProgram;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TestDatabase;

// A store's sales, referring to the clients and the products the way a live
// store's do.
const std::vector<std::string> kSalesTables = {
    "CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, CONSTRAINT FK_VENDAS_CLIENTE "
    "FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO) ON DELETE SET NULL)",
    "CREATE TABLE ITENSVENDA (VENDA INTEGER, PRODUTO VARCHAR(13), CONSTRAINT FK_ITENS_PRODUTO "
    "FOREIGN KEY (PRODUTO) REFERENCES PRODUTOS (CODIGO) ON DELETE CASCADE)"};

std::unique_ptr<OtherProgram> Attach(const TestDatabase& db) { return std::make_unique<OtherProgram>(db); }

// A till posts a sale of a product to a client (by default the old ones),
// from its own connection, without waiting: the server's refusal, or empty
// when posted.
std::string PostSale(const TestDatabase& db, int id, int client = 900, const std::string& product = "OLD") {
  try {
    auto till = Attach(db);
    target::Query q(till->connection);
    q.SetSQL("INSERT INTO VENDAS (ID, CLIENTE) VALUES (" + std::to_string(id) + ", " + std::to_string(client) + ")");
    q.ExecSQL();
    q.SetSQL("INSERT INTO ITENSVENDA (VENDA, PRODUTO) VALUES (" + std::to_string(id) + ", '" + product + "')");
    q.ExecSQL();
    till->connection.DefaultTransaction().Commit();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(StoreAroundRunTest, SalePostedDuringTheChecksOrTheRehearsalIsNeverCut) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    TestDatabase db(std::string("around_sale_") + (m.single ? "single" : m.dry_run ? "dry" : "per_row"));
    db.Execute(kSalesTables);
    FillWithOldRows(db);
    std::vector<std::string> refusals;
    const OneRun ran = RunIn(m, SettingsFor(db), folder, [&](const std::string& caption) {
      if (caption == kCheckWalkCaption || caption == kDressRehearsalCaption || caption == kPurgeCaption) {
        refusals.push_back(PostSale(db, static_cast<int>(refusals.size()) + 1));
      }
    });
    ASSERT_EQ(ran.outcome, m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << ran.text;
    // The checks, the dress rehearsal (default mode), the purge.
    ASSERT_EQ(refusals.size(), m.dry_run ? 1u : m.single ? 2u : 3u);
    for (const std::string& refusal : refusals) EXPECT_NE(refusal.find("lock conflict"), std::string::npos) << refusal;
    // No sale lost its client or its items.
    EXPECT_EQ(db.Count("VENDAS"), 0);
    EXPECT_EQ(db.Count("ITENSVENDA"), 0);
    EXPECT_EQ(db.Count("CLIENTES"), m.dry_run ? 1 : 3);
    // The till sells again once the run is over.
    EXPECT_EQ(m.dry_run ? PostSale(db, 10) : PostSale(db, 10, 1, "P1"), "");
  }
}

// A till still connected when the run starts: it could post a sale while
// the run goes (its write waiting on the reservation) or right after it,
// landing on clients and products the run replaced. Every mode refuses
// before anything changes, naming the connection; the setting that accepts
// other connections lets the run go on and names them.
TEST(StoreAroundRunTest, TillStillConnectedRefusesTheRunUnlessAccepted) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    TestDatabase db(std::string("around_till_") + (m.single ? "single" : m.dry_run ? "dry" : "per_row"));
    db.Execute(kSalesTables);
    FillWithOldRows(db);
    const auto before = db.Snapshot();
    auto till = Attach(db);
    till->connection.DefaultTransaction().Handle();  // a transaction open, as a till keeps one

    const OneRun refused = RunIn(m, SettingsFor(db), folder);
    ASSERT_EQ(refused.outcome, RunOutcome::kFailed) << refused.text;
    const std::string& text = refused.text;
    EXPECT_NE(text.find(m.dry_run ? "A importação seria recusada: outros programas estão conectados"
                                  : "Outros programas estão conectados ao banco de dados:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("programa " + std::filesystem::canonical("/proc/self/exe").string()), std::string::npos)
        << text;
    EXPECT_NE(text.find("--aceitar-outras-conexoes"), std::string::npos) << text;
    EXPECT_NE(text.find(kNothingChangedText), std::string::npos) << text;
    EXPECT_EQ(db.Snapshot(), before);

    Settings accepting = SettingsFor(db);
    accepting.accept_other_connections = true;
    const OneRun accepted = RunIn(m, accepting, folder);
    ASSERT_EQ(accepted.outcome, m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << accepted.text;
    ASSERT_EQ(accepted.report.notices.size(), 1u);
    EXPECT_NE(accepted.report.notices[0].find("Outros programas continuaram conectados"), std::string::npos);
    if (!m.dry_run) {
      EXPECT_NE(accepted.text.find(accepted.report.notices[0]), std::string::npos) << accepted.text;
    }
    EXPECT_EQ(db.Count("CLIENTES"), m.dry_run ? 1 : 3);
  }
}

TEST(StoreAroundRunTest, UserMissingAPrivilegeIsRefusedBeforeAnythingChanges) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("around_privileges");
  db.Execute(kSalesTables);
  FillWithOldRows(db);
  LimitedUser limited(db);
  const std::string u = limited.Name();
  std::vector<std::string> grants = {"GRANT SELECT ON VENDAS TO " + u, "GRANT SELECT ON ITENSVENDA TO " + u,
                                     "GRANT ALTER ANY SEQUENCE TO " + u};
  for (const char* table :
       {"CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES", "DESCONTOCONVENIOSUBSECAO"}) {
    grants.push_back("GRANT SELECT, INSERT, DELETE ON " + std::string(table) + " TO " + u);
  }
  for (const char* generator :
       {"GEN_CLIENTES_ID", "GEN_SECAO_ID", "GEN_SUBSECAO_ID", "GEN_FORNECEDORES_ID", "GEN_CONVENIOS_ID"}) {
    grants.push_back("GRANT USAGE ON SEQUENCE " + std::string(generator) + " TO " + u);
  }
  db.Execute(grants);
  const auto before = db.Snapshot();

  struct Missing {
    std::string privilege;  // as GRANT and REVOKE name it
    std::string object;
    std::string expected;
  };
  const std::vector<Missing> cases = {
      {"DELETE", "ON CLIENTES", "\n- DELETE na tabela CLIENTES: GRANT DELETE ON CLIENTES TO " + u + ";"},
      {"INSERT", "ON PRODUTOS", "\n- INSERT na tabela PRODUTOS: GRANT INSERT ON PRODUTOS TO " + u + ";"},
      {"SELECT", "ON SUBSECAO", "\n- SELECT na tabela SUBSECAO: GRANT SELECT ON SUBSECAO TO " + u + ";"},
      {"DELETE", "ON DESCONTOCONVENIOSUBSECAO",
       "\n- DELETE na tabela DESCONTOCONVENIOSUBSECAO: GRANT DELETE ON DESCONTOCONVENIOSUBSECAO TO " + u + ";"},
      {"SELECT", "ON VENDAS", "\n- SELECT na tabela VENDAS (que se refere às tabelas substituídas"},
      {"ALTER ANY SEQUENCE", "",
       "\n- ALTER no gerador GEN_CLIENTES_ID (SET GENERATOR, ao final): GRANT ALTER ANY SEQUENCE TO " + u + ";"},
      {"USAGE", "ON SEQUENCE GEN_SECAO_ID",
       "\n- USAGE no gerador GEN_SECAO_ID (a cópia guarda o valor dele antes de apagar): GRANT USAGE ON SEQUENCE "
       "GEN_SECAO_ID TO " +
           u + ";"},
  };
  for (const Missing& m : cases) {
    SCOPED_TRACE("without " + m.privilege + " " + m.object);
    db.Execute({"REVOKE " + m.privilege + " " + m.object + " FROM " + u});
    for (const RunMode& mode : kEveryMode) {
      SCOPED_TRACE(mode.name);
      const OneRun ran = RunIn(mode, limited.SettingsFor(), folder);
      EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
      const std::string& error = ran.text;
      EXPECT_NE(error.find("O usuário " + u + " não tem todas as permissões"), std::string::npos) << error;
      EXPECT_NE(error.find(m.expected), std::string::npos) << error;
      EXPECT_NE(error.find(kNothingChangedText), std::string::npos) << error;
      EXPECT_EQ(db.Snapshot(), before);
    }
    db.Execute({"GRANT " + m.privilege + " " + m.object + " TO " + u});
  }
  // A privilege granted to PUBLIC counts; with every privilege the import
  // goes through (no UPDATE needed).
  db.Execute({"REVOKE SELECT ON VENDAS FROM " + u, "GRANT SELECT ON VENDAS TO PUBLIC"});
  for (const RunMode& mode : kEveryMode) {
    SCOPED_TRACE(mode.name);
    const OneRun ran = RunIn(mode, limited.SettingsFor(), folder);
    EXPECT_EQ(ran.outcome, mode.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << ran.text;
  }
  EXPECT_EQ(db.Count("CLIENTES"), 3);
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 3);
}

// A till's sync queue written by triggers in an autonomous transaction (one
// directly, one through a procedure), and a trigger advancing a generator of
// its own. The default mode refuses before its rehearsal (so does the dry
// run), leaving the queue empty; the all-or-nothing mode imports, the queue
// holding only the real firing; the option accepts the rehearsal's firing.
TEST(StoreAroundRunTest, TriggersWritingOutsideTheTransactionAreNeverFiredByARehearsalUntold) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  const std::vector<std::string> queue = {
      "CREATE TABLE FILA_CAIXA (TABELA VARCHAR(20), CODIGO VARCHAR(13), ACAO CHAR(1))", "CREATE GENERATOR GEN_LOG",
      "CREATE TRIGGER T_FILA_PRODUTOS FOR PRODUTOS AFTER INSERT OR DELETE AS BEGIN "
      "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA_CAIXA VALUES ('PRODUTOS', "
      "COALESCE(NEW.CODIGO, OLD.CODIGO), IIF(DELETING, 'D', 'I')); END",
      "CREATE PROCEDURE P_FILA (CODIGO INTEGER) AS BEGIN "
      "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA_CAIXA VALUES ('CLIENTES', :CODIGO, 'D'); END",
      "CREATE TRIGGER T_FILA_CLIENTES FOR CLIENTES AFTER DELETE AS BEGIN EXECUTE PROCEDURE P_FILA(OLD.CODIGO); END",
      "CREATE TRIGGER T_LOG FOR FORNECEDORES BEFORE INSERT AS DECLARE N BIGINT; BEGIN N = GEN_ID(GEN_LOG, 1); END",
      // Fires on no statement of the run.
      "CREATE TRIGGER T_ALTERA FOR SECAO AFTER UPDATE AS BEGIN "
      "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA_CAIXA VALUES ('SECAO', OLD.CODIGO, 'A'); END"};
  struct Case {
    RunMode mode;
    bool accept;
    RunOutcome outcome;
    int64_t queued;  // rows the run added to the queue
  };
  const std::vector<Case> cases = {
      {kEveryMode[0], false, RunOutcome::kFailed, 0},
      {kEveryMode[2], false, RunOutcome::kFailed, 0},
      // The old client and product deleted, the five products inserted.
      {kEveryMode[1], false, RunOutcome::kSuccess, 7},
      // The same, once in the rehearsal and once for real.
      {kEveryMode[0], true, RunOutcome::kSuccess, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode.name) + (c.accept ? ", rehearsal's firing accepted" : ""));
    TestDatabase db("around_triggers");
    for (const std::string& statement : queue) db.Execute({statement});
    FillWithOldRows(db);  // queues the old product
    const auto before = db.Snapshot();
    const int64_t queued_before = db.Count("FILA_CAIXA");
    Settings s = SettingsFor(db);
    s.accept_rehearsal_triggers = c.accept;
    const OneRun ran = RunIn(c.mode, s, folder);
    ASSERT_EQ(ran.outcome, c.outcome) << ran.text;
    EXPECT_EQ(db.Count("FILA_CAIXA") - queued_before, c.queued);
    const std::string& text = ran.text;
    const std::vector<std::string> named = {"T_FILA_PRODUTOS (PRODUTOS): IN AUTONOMOUS TRANSACTION",
                                            "T_FILA_CLIENTES (CLIENTES): pelo procedimento P_FILA: IN AUTONOMOUS "
                                            "TRANSACTION"};
    for (const std::string& trigger : named) EXPECT_NE(text.find("\n- " + trigger), std::string::npos) << text;
    EXPECT_EQ(text.find("T_ALTERA"), std::string::npos) << text;
    if (c.outcome == RunOutcome::kFailed) {
      EXPECT_NE(text.find("--transacao-unica"), std::string::npos) << text;
      EXPECT_NE(text.find("--aceitar-gatilhos-no-ensaio"), std::string::npos) << text;
      EXPECT_NE(text.find(kNothingChangedText), std::string::npos) << text;
      EXPECT_EQ(db.Snapshot(), before);
    } else {
      // Told before anything ran, and kept in the report.
      const auto notice = std::find_if(ran.log.begin(), ran.log.end(),
                                       [](const std::string& line) { return line.rfind("notice ", 0) == 0; });
      ASSERT_NE(notice, ran.log.end());
      EXPECT_NE(notice->find("- T_LOG (FORNECEDORES): gerador GEN_LOG"), std::string::npos) << *notice;
      EXPECT_LT(notice, std::find(ran.log.begin(), ran.log.end(), "caption " + std::string(kPurgeCaption)));
      EXPECT_NE(ReportText(ran.report).find("Aviso: Gatilhos (triggers) que gravam fora"), std::string::npos);
      EXPECT_NE(ReportJson(ran.report).find("\"avisos\": [\"Gatilhos"), std::string::npos);
      EXPECT_EQ(db.Count("PRODUTOS"), 5);
    }
  }
}

}  // namespace
}  // namespace sorvan
