// A live store's database has more than the import's tables, other programs
// and a second technician: the run must never damage it. The discount table
// is replaced with its agreements whatever keys it has; an empty legacy table
// imports nothing and is named, an empty legacy folder does not empty a full
// target unless asked; a second run cannot mix
// its rows into one that goes; a stop while the tables are being emptied
// empties nothing. (References from the store's other tables and another
// program's uncommitted rows: refusals_before_purge_test.cpp.)
#include <gtest/gtest.h>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kImportModes;
using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::RecordingView;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::RunThrough;
using sorvan::testing::SettingsFor;
using sorvan::testing::StoreFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

LegacyFolder Store() {
  LegacyFolder f;
  f.clientes = {{{"NOMCLIE1", "ANA"}}, {{"NOMCLIE1", "BRUNO"}}};
  f.produtos = {{{"CODMAT03", "P1"}, {"GRUMAT03", "1"}}, {{"CODMAT03", "P2"}, {"GRUMAT03", "2"}}};
  f.grupos = {{{"CODGRU21", "1"}, {"DESMAX21", "10"}}, {{"CODGRU21", "2"}}};
  f.fornecedores = {{{"CODFORN2", "1"}}};
  f.convenios = {{{"CODCON23", "7"}, {"DESCON23", "5"}}, {{"CODCON23", "8"}, {"DESCON23", "3"}}};
  return f;
}

Settings AcceptingEmptyTables(Settings s) {
  s.accept_empty_tables = true;
  return s;
}

TEST(LiveStoreTest, DiscountTableIsReplacedWithItsAgreementsWhateverItsKeys) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> schemas = {
      {"a primary key and no cascade",
       {"ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_CONVENIO",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_SUBSECAO"}},
      {"no key at all",
       {"ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_CONVENIO",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_SUBSECAO",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT PK_DESCONTOCONVENIOSUBSECAO"}},
      {"plain foreign keys, without a cascade",
       {"ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_CONVENIO",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_SUBSECAO",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO ADD CONSTRAINT FK_DESCONTO_CONVENIO "
        "FOREIGN KEY (CONVENIO) REFERENCES CONVENIOS (CODIGO)",
        "ALTER TABLE DESCONTOCONVENIOSUBSECAO ADD CONSTRAINT FK_DESCONTO_SUBSECAO "
        "FOREIGN KEY (SUBSECAO) REFERENCES SUBSECAO (CODIGO)"}},
  };
  for (const auto& [name, ddl] : schemas) {
    SCOPED_TRACE(name);
    const StoreFolder written(Store());
    const auto& folder = written.path();
    TestDatabase db("live_discounts_" + std::to_string(&ddl - &schemas[0].second));
    for (const std::string& statement : ddl) db.Execute({statement});
    FillWithOldRows(db);
    const std::string discounts =
        "SELECT CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO "
        "FROM DESCONTOCONVENIOSUBSECAO ORDER BY 1, 2";
    const OneRun first = RunOnce(SettingsFor(db), folder);
    ASSERT_EQ(first.outcome, RunOutcome::kSuccess) << first.error;
    const auto after_first = db.Rows(discounts);
    ASSERT_EQ(after_first.size(), 4u);  // two agreements by two sub-sections; the old row is gone
    EXPECT_EQ(after_first[0][0], "7");
    const OneRun second = RunOnce(SettingsFor(db), folder);
    ASSERT_EQ(second.outcome, RunOutcome::kSuccess) << second.error;
    EXPECT_EQ(db.Rows(discounts), after_first);
  }
}

// One empty legacy table imports nothing and the run goes on; the table it
// emptied is named in the success text and the report (the dry run says it
// would). In both modes.
TEST(LiveStoreTest, EmptyLegacyTableImportsNothingAndIsNamed) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = Store();
  store.convenios.clear();  // a store without agreements
  store.WriteTo(folder);
  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    TestDatabase db(mode.single ? "live_empty_table_single" : "live_empty_table");
    FillWithOldRows(db);
    db.Execute({"INSERT INTO CONVENIOS (CODIGO) VALUES (10)", "INSERT INTO CONVENIOS (CODIGO) VALUES (11)"});
    Settings s = SettingsFor(db);
    s.single_transaction = mode.single;
    const std::string named = "CONVENIOS: 3 linhas apagadas, nenhuma importada — CONVE23I.DBF não tem registros";
    const OneRun dry = RunOnce(s, folder, /*dry_run=*/true);
    ASSERT_EQ(dry.outcome, RunOutcome::kVerified);
    const std::string would = "CONVENIOS: 3 linhas seriam apagadas, nenhuma importada — CONVE23I.DBF";
    EXPECT_NE(ReportText(dry.report).find(would), std::string::npos) << ReportText(dry.report);
    const OneRun ran = RunOnce(s, folder);
    ASSERT_EQ(ran.outcome, RunOutcome::kSuccess) << ran.error;
    const std::string message = ran.Lines("message ").at(0);
    EXPECT_EQ(message.rfind(std::string("message ") + kSuccessText, 0), 0u) << message;
    EXPECT_NE(message.find("\n" + named), std::string::npos) << message;
    EXPECT_NE(ReportText(ran.report).find("\n  " + named + "\n"), std::string::npos) << ReportText(ran.report);
    EXPECT_NE(ReportJson(ran.report).find("\"linhas_antes\": 3"), std::string::npos);
    EXPECT_EQ(db.Count("CONVENIOS"), 0);
    EXPECT_EQ(db.Count("DESCONTOCONVENIOSUBSECAO"), 0);
    EXPECT_EQ(db.Count("CLIENTES"), 2);
    EXPECT_EQ(db.Count("FORNECEDORES"), 1);
    EXPECT_EQ(db.Generator("GEN_CONVENIOS_ID"), 0);
  }
}

// A folder in which every walked table is empty (the legacy program's empty
// template, say) does not empty a target that holds rows unless asked.
TEST(LiveStoreTest, EmptyLegacyFolderEmptiesAFullTargetOnlyWhenAllowed) {
  const StoreFolder written(LegacyFolder{});
  const auto& folder = written.path();
  TestDatabase db("live_empty_legacy");
  FillWithOldRows(db);
  const auto before = db.Snapshot();

  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    const OneRun refused = RunIn(mode, SettingsFor(db), folder);
    EXPECT_EQ(refused.outcome, RunOutcome::kFailed);
    EXPECT_NE(refused.error.find("Nenhum dos arquivos do sistema antigo em " + folder.string() +
                                 " (CLIEN01I.DBF, MATER03I.DBF, GRUPO21I.DBF, FORNE02I.DBF, CONVE23I.DBF) tem "
                                 "registros, mas o banco de dados tem linhas em "),
              std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find("DESCONTOCONVENIOSUBSECAO, CLIENTES, PRODUTOS, SECAO, SUBSECAO, CONVENIOS, "
                                 "FORNECEDORES: a importação deixaria essas tabelas vazias"),
              std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find("--aceitar-tabelas-vazias"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("Nada foi apagado nem gravado"), std::string::npos) << refused.error;
    EXPECT_EQ(db.Snapshot(), before);
  }

  const OneRun allowed = RunOnce(AcceptingEmptyTables(SettingsFor(db)), folder);
  EXPECT_EQ(allowed.outcome, RunOutcome::kSuccess) << allowed.error;
  EXPECT_EQ(db.Count("CLIENTES"), 0);
  EXPECT_EQ(db.Count("PRODUTOS"), 0);
  EXPECT_EQ(db.Count("SECAO"), 1);
}

// The second run starts while the first imports its clients: it is refused
// at once, before it reads or deletes anything, and the first goes on to a
// target holding only its own rows.
TEST(LiveStoreTest, SecondRunWhileOneRunsIsRefusedAndLeavesTheFirstAlone) {
  TempDir dir;
  const auto first_folder = dir.path() / "primeira";
  const auto second_folder = dir.path() / "segunda";
  Store().WriteTo(first_folder);
  LegacyFolder other = Store();
  other.clientes = {{{"NOMCLIE1", "OUTRA LOJA"}}};
  other.WriteTo(second_folder);
  TestDatabase db("live_second_run");
  FillWithOldRows(db);

  OneRun second;
  RecordingView first_view(first_folder.string());
  first_view.on_caption = [&](const std::string& caption) {
    if (caption != "Importando clientes...") return;
    for (const bool dry_run : {false, true}) {
      second = RunOnce(SettingsFor(db), second_folder, dry_run);
      EXPECT_EQ(second.outcome, RunOutcome::kFailed) << dry_run;
      EXPECT_NE(second.error.find("Outro programa está gravando nas tabelas que a importação substitui"),
                std::string::npos)
          << second.error;
      EXPECT_NE(second.error.find("lock conflict"), std::string::npos) << second.error;
      EXPECT_EQ(second.Lines("caption"), sorvan::testing::kRefusedInTheStoreChecks) << second.error;
    }
  };
  const OneRun first = RunThrough(first_view, SettingsFor(db));
  EXPECT_EQ(first.outcome, RunOutcome::kSuccess) << first.error;
  EXPECT_EQ(second.outcome, RunOutcome::kFailed);
  const auto clients = db.Rows("SELECT NOME FROM CLIENTES ORDER BY CODIGO");
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0][0], "ANA");
  EXPECT_EQ(clients[1][0], "BRUNO");
}

// A stop asked for while the tables are being emptied is honoured before the
// purge is committed: nothing is emptied, in either mode.
TEST(LiveStoreTest, StopDuringThePurgeEmptiesNothing) {
  const StoreFolder written(Store());
  const auto& folder = written.path();
  TestDatabase db("live_stop_in_purge");
  FillWithOldRows(db);
  const auto before = db.Snapshot();
  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    RecordingView view(folder.string());
    view.stop_at_caption = kPurgeCaption;
    const OneRun ran = RunThrough(view, mode, SettingsFor(db));
    EXPECT_EQ(ran.outcome, RunOutcome::kInterrupted);
    ASSERT_EQ(ran.Lines("error ").size(), 1u);
    const std::string error = ran.Lines("error ")[0];
    EXPECT_NE(error.find(kInterruptedText), std::string::npos) << error;
    EXPECT_NE(error.find(mode.single ? "desfeita por inteiro" : "Nada foi apagado nem gravado"), std::string::npos)
        << error;
    EXPECT_EQ(db.Snapshot(), before);
    // The purge is timed apart from the checks in the report.
    const auto& phases = ran.report.phases;
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back().phase, RunPhase::kPurging);
  }
}

}  // namespace
}  // namespace sorvan
