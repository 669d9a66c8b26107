/*
 * Runs whole imports from a small folder of legacy DBF files into a test database, then checks
 * both what the view was told and what the tables hold. The recording view logs captions, gauge
 * steps, button changes and messages as lines of text, so the order of calls can be compared
 * literally. A test writes the folder, may put old rows in the target, executes the run with the
 * settings that pass through the view's Press, and reads the log, the report and the database.
 * Refused runs must leave the old rows in place.
 */
#include "app/import_run.h"

#include <gtest/gtest.h>

#include "legacy/catalogue.h"
#include "support/dbf_writer.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::RecordingView;
using sorvan::testing::RunOnce;
using sorvan::testing::RunThrough;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

class ImportRunTest : public ::testing::Test {
 protected:
  // The database takes the name of the running test, so two tests of this fixture do not work on
  // the same one.
  ImportRunTest()
      : db_("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())),
        view_((dir_.path() / "legado").string()) {}

  // Must stay ahead of view_: members are initialised in the order of declaration, and the
  // constructor builds view_ from dir_.path(). Destruction goes the other way, so the folder
  // outlives the view.
  TempDir dir_;
  TestDatabase db_;
  RecordingView view_;
};

TEST_F(ImportRunTest, CompleteRunFollowsTheProgressProtocolAndEndsWithSuccessAndClose) {
  SmallStore().WriteTo(dir_.path() / "legado");
  ImportRun run(view_);
  EXPECT_EQ(run.Execute(view_.Press(SettingsFor(db_))), RunOutcome::kSuccess);

  const std::vector<std::string> captions = {"caption Verificando o banco de dados...",
                                             "caption Verificando os dados...",
                                             "caption Testando cada linha no banco de dados...",
                                             "caption Guardando uma cópia dos dados que serão substituídos...",
                                             "caption Apagando os dados antigos...",
                                             "caption Importando clientes...",
                                             "caption Importando Produtos...",
                                             "caption Importando Classes...",
                                             "caption Importando Subclasses...",
                                             "caption Importando Fornecedores...",
                                             "caption Importando Convênios..."};
  // Lines picks the log entries that begin with the given word and keeps their order, so this
  // compares the whole sequence of steps.
  EXPECT_EQ(view_.Lines("caption"), captions);
  // The check and the dress rehearsal each walk every record once under one
  // gauge, the copy walks the rows the empty target held, then each stage
  // walks its own.
  EXPECT_EQ(view_.Lines("max"),
            (std::vector<std::string>{"max 16", "max 16", "max 0", "max 3", "max 5", "max 2", "max 4", "max 2"}));
  // One reset for each of the eight maxima above, the empty copy with its maximum of 0 included.
  EXPECT_EQ(view_.Lines("progress").size(), 8u);
  // The small store has 3 + 5 + 2 + 4 + 2 = 16 records, walked three times: by the check, by the
  // rehearsal and by the import stages. That makes 48 steps; the copy adds none because the target
  // was empty.
  EXPECT_EQ(view_.Lines("add").size(), 3 * (3u + 5 + 2 + 4 + 2));
  // Each stage: reset, maximum, one pass of the pump, then per record a step and a pass.
  const auto& log = view_.log;
  // The ASSERT on this iterator guards the slice below, which would otherwise start at the end of
  // the log.
  const auto first = std::find(log.begin(), log.end(), "caption Importando clientes...");
  ASSERT_NE(first, log.end());
  // Ten lines are the four that open the stage plus two for each of the 3 clients.
  const std::vector<std::string> clients(first, first + 10);
  EXPECT_EQ(clients, (std::vector<std::string>{"caption Importando clientes...", "progress 0", "max 3", "events",
                                               "add 1", "events", "add 1", "events", "add 1", "events"}));
  // The section stage touches neither the gauge nor the pump.
  const auto section = std::find(log.begin(), log.end(), "caption Importando Classes...");
  EXPECT_EQ(*(section + 1), "caption Importando Subclasses...");
  // The end: success, then close; the button stays disabled.
  EXPECT_EQ(log[log.size() - 2].rfind("message Importação realizada com sucesso!!!\nBanco de dados: ", 0), 0u);
  // The store named, with what each table held and holds.
  EXPECT_NE(log[log.size() - 2].find("banco " + db_.Path().string()), std::string::npos) << log[log.size() - 2];
  // The line breaks on both sides pin a whole line, so a count such as 30 cannot pass for 3.
  EXPECT_NE(log[log.size() - 2].find("\nCLIENTES: 0 linhas antes, 3 depois\n"), std::string::npos);
  EXPECT_EQ(log.back(), "close");
  EXPECT_EQ(view_.Lines("button"), std::vector<std::string>{"button 0"});
  // The gauge is left where the last stage ended: two agreements under a maximum of 2.
  EXPECT_EQ(view_.gauge.Progress(), 2);
  EXPECT_EQ(db_.Generator("GEN_CLIENTES_ID"), 3);
}

TEST_F(ImportRunTest, FailedConnectShowsTheClientMessageReenablesTheButtonAndARetryRunsWhole) {
  SmallStore().WriteTo(dir_.path() / "legado");
  FillWithOldRows(db_);
  Settings wrong = SettingsFor(db_);
  // No database file of this name is created in the temporary folder, which is what makes the
  // connect fail.
  wrong.database = (dir_.path() / "TORVALE.FDB").string();
  ImportRun run(view_);
  EXPECT_EQ(run.Execute(view_.Press(wrong)), RunOutcome::kConnectFailed);
  // Two button lines and the message, with no caption among them: the run ends before its first
  // step is announced.
  ASSERT_EQ(view_.log.size(), 3u);
  EXPECT_EQ(view_.log[0], "button 0");
  EXPECT_EQ(view_.log[1], "button 1");  // enabled again before the box shows
  // rfind with position 0 can match only at the start, so this is a test of the prefix. The rest
  // of the message is left open.
  EXPECT_EQ(view_.log[2].rfind("message Falha ao conectar no banco de dados!!!\nI/O error during \"open\"", 0), 0u)
      << view_.log[2];
  // The old row survives the failed connect.
  EXPECT_EQ(db_.Count("CLIENTES"), 1);

  // The same run object, now pointed at the real database, configures again and imports.
  ImportRun again(view_);
  EXPECT_EQ(again.Execute(view_.Press(SettingsFor(db_))), RunOutcome::kSuccess);
  EXPECT_EQ(db_.Count("CLIENTES"), 3);
}

TEST_F(ImportRunTest, SettingsFilePasswordProblemIsAConnectFailureThatSaysWhy) {
  Settings s = SettingsFor(db_);
  s.password.clear();
  // With the password empty, this text takes the place of the database client's own message in the
  // box. No legacy folder is written here, since the run must end at the connect.
  s.password_problem = "A senha do arquivo x não foi usada";
  ImportRun run(view_);
  EXPECT_EQ(run.Execute(view_.Press(s)), RunOutcome::kConnectFailed);
  EXPECT_EQ(view_.log[2], "message Falha ao conectar no banco de dados!!!\nA senha do arquivo x não foi usada");
}

TEST_F(ImportRunTest, MissingLegacyFileOrFieldStopsTheRunBeforeThePurge) {
  // Leaves one old row in each of the tables counted at the end of the test. A count of 1 after
  // the run therefore means that the purge did not take effect.
  FillWithOldRows(db_);
  SmallStore().WriteTo(dir_.path() / "legado");
  // The agreements are the last stage of the import, yet their missing file has to be noticed in
  // the first checks, before any earlier stage has written rows.
  std::filesystem::remove(dir_.path() / "legado" / "CONVE23I.DBF");
  EXPECT_EQ(RunThrough(view_, SettingsFor(db_)).outcome, RunOutcome::kFailed);
  ASSERT_EQ(view_.Lines("error").size(), 1u);
  EXPECT_NE(view_.Lines("error")[0].find("CONVE23I.DBF"), std::string::npos) << view_.Lines("error")[0];
  EXPECT_EQ(view_.Lines("caption"), sorvan::testing::kRefusedInTheStoreChecks);
  // Nothing changed: the button is enabled again after the error box, for a
  // corrected folder.
  EXPECT_EQ(view_.Lines("button"), (std::vector<std::string>{"button 0", "button 1"}));
  // Both sides are distances from the start of the log, so the smaller one came first. This is the
  // opposite order to a failed connect, where the button is enabled before the box. A log without
  // "button 1" would also satisfy the comparison, which is why the button lines are checked first.
  EXPECT_LT(std::find(view_.log.begin(), view_.log.end(), view_.Lines("error")[0]) - view_.log.begin(),
            std::find(view_.log.begin(), view_.log.end(), "button 1") - view_.log.begin());
  for (const char* table : {"CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES"}) {
    EXPECT_EQ(db_.Count(table), 1) << table;
  }
}

TEST_F(ImportRunTest, MissingDeclaredFieldThatNoStageReadsStillStopsTheRunBeforeThePurge) {
  FillWithOldRows(db_);
  SmallStore().WriteTo(dir_.path() / "legado");
  // Replaces the good client file with one that has the catalogue's fields except FOTCLIE1 and a
  // single record with no values set.
  auto fields = sorvan::testing::FieldsFor(legacy::kOrigClientes);
  std::erase_if(fields, [](const sorvan::testing::DbfField& f) { return f.name == "FOTCLIE1"; });
  sorvan::testing::DbfWriter(fields).Add({}).WriteTo(dir_.path() / "legado" / "CLIEN01I.DBF");
  EXPECT_EQ(RunThrough(view_, SettingsFor(db_)).outcome, RunOutcome::kFailed);
  ASSERT_EQ(view_.Lines("error").size(), 1u);
  EXPECT_NE(view_.Lines("error")[0].find("Field 'FOTCLIE1' not found"), std::string::npos) << view_.Lines("error")[0];
  EXPECT_EQ(db_.Count("CLIENTES"), 1);
  EXPECT_EQ(db_.Count("PRODUTOS"), 1);
}

TEST_F(ImportRunTest, BadSupplierCodeIsFoundBeforeThePurgeAndTheMessageSaysWhere) {
  LegacyFolder f = SmallStore();
  // The bad code is in the second of three suppliers and the message counts records from 1, hence
  // "registro 2". The single agreement set next is what the discount count at the end of the test
  // depends on.
  f.fornecedores = {{{"CODFORN2", "1"}}, {{"CODFORN2", "9B"}}, {{"CODFORN2", "3"}}};
  f.convenios = {{{"CODCON23", "7"}, {"DESCON23", "5"}}};
  f.WriteTo(dir_.path() / "legado");
  FillWithOldRows(db_);
  EXPECT_EQ(RunThrough(view_, SettingsFor(db_)).outcome, RunOutcome::kFailed);
  const std::string file = (dir_.path() / "legado" / "FORNE02I.DBF").string();
  ASSERT_EQ(view_.Lines("error").size(), 1u);
  // Only the start is compared, because the text goes on with the database, which differs from
  // test to test.
  EXPECT_EQ(view_.Lines("error")[0].rfind("error '9B' is not a valid integer value\nArquivo " + file +
                                              ", campo CODFORN2, registro 2.\nNada foi apagado nem gravado no banco de "
                                              "dados.\nBanco de dados: ",
                                          0),
            0u)
      << view_.Lines("error")[0];
  // The bad value is found in the first walk over the data, so no caption of the rehearsal, the
  // copy or the purge appears. The last caption is the one for an unchanged database.
  EXPECT_EQ(view_.Lines("caption"),
            (std::vector<std::string>{"caption Verificando o banco de dados...", "caption Verificando os dados...",
                                      std::string("caption ") + gui::kUnchangedCaption}));
  EXPECT_TRUE(view_.Lines("message").empty());
  EXPECT_TRUE(view_.Lines("close").empty());
  for (const char* table : {"CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES"}) {
    EXPECT_EQ(db_.Count(table), 1) << table;
  }
  // Row counts would not show a generator that was reset, so it is checked apart: 900 while the
  // old rows stand, 3 once the three clients are in.
  EXPECT_EQ(db_.Generator("GEN_CLIENTES_ID"), 900);

  // The technician mends the file; the next run replaces the target.
  f.fornecedores[1] = {{"CODFORN2", "2"}};
  f.WriteTo(dir_.path() / "legado");
  EXPECT_EQ(RunOnce(SettingsFor(db_), dir_.path() / "legado").outcome, RunOutcome::kSuccess);
  EXPECT_EQ(db_.Count("CLIENTES"), 3);
  EXPECT_EQ(db_.Count("FORNECEDORES"), 3);
  EXPECT_EQ(db_.Count("CONVENIOS"), 1);
  // One agreement times the two sub-sections of the small store.
  EXPECT_EQ(db_.Count("DESCONTOCONVENIOSUBSECAO"), 2);
  EXPECT_EQ(db_.Generator("GEN_CLIENTES_ID"), 3);
}

TEST_F(ImportRunTest, AllOrNothingModeCommitsASuccessfulRunAndStillDropsBadProducts) {
  LegacyFolder f = SmallStore();
  f.produtos.push_back({{"CODMAT03", "P1"}, {"GRUMAT03", "1"}});  // duplicate: refused by the server
  f.WriteTo(dir_.path() / "legado");
  Settings s = SettingsFor(db_);
  // All the rows now share one transaction, and a product refused by the server must not take the
  // others down with it.
  s.single_transaction = true;
  {
    ImportRun run(view_);
    EXPECT_EQ(run.Execute(view_.Press(s)), RunOutcome::kSuccess);
    EXPECT_EQ(run.DroppedCount(), 1);
  }
  // Six products were offered, the store's five and the duplicate P1; one was dropped.
  EXPECT_EQ(db_.Count("PRODUTOS"), 5);
  EXPECT_EQ(db_.Count("CLIENTES"), 3);
  EXPECT_EQ(db_.Generator("GEN_FORNECEDORES_ID"), 4);
}

// Phones, CPFs and postal codes the display forms cannot hold as they are:
// left NULL or reshaped as the forms say, and counted per column in the
// report with the first example, never lost silently.
TEST_F(ImportRunTest, ValuesTheDisplayFormsLeaveOutAreCountedInTheReport) {
  LegacyFolder f = SmallStore();
  // TELCLIE1 ends up in TELEFONERESIDENCIAL, CELCLIE1 in CELULAR, CGCCLIE1 in CIC and CEPCLIE1 in
  // CEPRESIDENCIAL. Records 1 and 3 both have a home phone of 11 digits, so the report must count
  // 2 for that column while quoting record 1 as the example.
  f.clientes = {{{"NOMCLIE1", "A"}, {"TELCLIE1", "35999887766"}, {"CEPCLIE1", "3770100"}},
                {{"NOMCLIE1", "B"}, {"TELCLIE1", "3599887766"}, {"CGCCLIE1", "1234567890"}},
                {{"NOMCLIE1", "C"}, {"CELCLIE1", "999887766"}, {"TELCLIE1", "35999887755"}}};
  f.WriteTo(dir_.path() / "legado");
  const OneRun ran = RunThrough(view_, SettingsFor(db_));
  ASSERT_EQ(ran.outcome, RunOutcome::kSuccess);
  // The order by code gives the clients back in the order of the file, which the row indexes below
  // rely on.
  const auto phones =
      db_.Rows("SELECT TELEFONERESIDENCIAL, CELULAR, CIC, CEPRESIDENCIAL FROM CLIENTES ORDER BY CODIGO");
  EXPECT_EQ(phones[0][0], std::nullopt);     // 11 digits: no form holds them
  EXPECT_EQ(phones[0][3], "37701-00");       // 7 digits: reshaped
  EXPECT_EQ(phones[1][0], "(35)9988-7766");  // 10 digits: the form
  EXPECT_EQ(phones[1][2], std::nullopt);     // a CPF of 10 digits
  EXPECT_EQ(phones[2][1], std::nullopt);     // 9 digits
  const std::string report = ReportText(ran.report);
  EXPECT_NE(report.find("CLIENTES.TELEFONERESIDENCIAL: 2 valores; o primeiro em "), std::string::npos) << report;
  EXPECT_NE(report.find("CLIEN01I.DBF, registro 1: \"35999887766\" -> vazio"), std::string::npos) << report;
  EXPECT_NE(report.find("CLIENTES.CEPRESIDENCIAL: 1 valor; o primeiro em "), std::string::npos) << report;
  // A reshaped value is reported as well as one left out: the old text stands before the arrow and
  // the stored one after it, with "vazio" for NULL.
  EXPECT_NE(report.find("\"3770100\" -> \"37701-00\""), std::string::npos) << report;
  EXPECT_NE(report.find("CLIENTES.CIC: 1 valor"), std::string::npos) << report;
  EXPECT_NE(report.find("CLIENTES.CELULAR: 1 valor"), std::string::npos) << report;
  // The opening bracket in the searched text pins CEPRESIDENCIAL as the first entry of the list,
  // so a change in the order of the columns breaks this check.
  EXPECT_NE(ReportJson(ran.report).find("\"valores_fora_do_formato\": [{\"coluna\": \"CLIENTES.CEPRESIDENCIAL\""),
            std::string::npos);
}

// The rule compares character codes: the full stop is 46 in ASCII, so "u" (117) gets one added,
// while "!" (33), the space (32) and the quote (39) do not, nor does the full stop itself. Empty
// text has no last character to compare and must still give a lone full stop.
TEST(WithFullStopTest, AppendsOnlyAfterCharactersAboveTheFullStop) {
  EXPECT_EQ(WithFullStop("falhou"), "falhou.");
  EXPECT_EQ(WithFullStop("falhou."), "falhou.");
  EXPECT_EQ(WithFullStop("falhou!"), "falhou!");
  EXPECT_EQ(WithFullStop("falhou "), "falhou ");
  EXPECT_EQ(WithFullStop("'X9'"), "'X9'");  // the quote is below the full stop
  EXPECT_EQ(WithFullStop(""), ".");
}

}  // namespace
}  // namespace sorvan
