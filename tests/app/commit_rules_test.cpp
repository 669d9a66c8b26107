// Rules the database checks at commit (a trigger ON TRANSACTION COMMIT): the
// dress rehearsal never commits, so such a rule would be met by the default
// mode only after the purge, one row at a time, leaving the store half
// imported. The run finds those triggers before anything changes and refuses
// the default mode (and its dry run) with the way on; the all-or-nothing mode
// meets the rule at its one commit. A commit the server refuses is never a
// row's refusal: the run ends telling the commit's refusal and what the
// store holds, counted.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kEveryMode;
using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::RecordingView;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::RunThrough;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TestDatabase;
using sorvan::testing::WithoutTable;

// Every product's sub-section must exist: the products are imported before
// the sub-sections, so each product's own commit breaks the rule, and the
// one commit at the end keeps it.
const std::vector<std::string> kRule = {
    "CREATE EXCEPTION E_REGRA 'produto sem subsecao'",
    "CREATE TRIGGER T_REGRA ACTIVE ON TRANSACTION COMMIT AS BEGIN "
    "IF (EXISTS (SELECT 1 FROM PRODUTOS P WHERE P.SUBSECAO IS NOT NULL AND "
    "NOT EXISTS (SELECT 1 FROM SUBSECAO S WHERE S.CODIGO = P.SUBSECAO))) THEN EXCEPTION E_REGRA; END"};

TEST(CommitRulesTest, ACommitTimeRuleRefusesTheDefaultModeBeforeThePurgeAndMeetsTheOneCommitOfTheOther) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    TestDatabase db("commit_rule");
    FillWithOldRows(db);
    for (const std::string& statement : kRule) db.Execute({statement});
    const auto before = db.Snapshot();
    const OneRun run = RunIn(m, SettingsFor(db), folder);
    // Only the one commit at the end keeps the rule.
    const RunOutcome outcome = m.single ? RunOutcome::kSuccess : RunOutcome::kFailed;
    ASSERT_EQ(run.outcome, outcome) << run.text;
    if (outcome == RunOutcome::kFailed) {
      for (const char* part :
           {"gatilhos (triggers) ON TRANSACTION COMMIT:\n- T_REGRA\n", "--transacao-unica", kNothingChangedText}) {
        EXPECT_NE(run.text.find(part), std::string::npos) << run.text;
      }
      EXPECT_EQ(db.Snapshot(), before);
      EXPECT_FALSE(run.PurgeBegan());
    } else {
      EXPECT_EQ(db.Count("CLIENTES"), 3);
      EXPECT_EQ(db.Count("PRODUTOS"), 5);
      EXPECT_EQ(db.Count("SUBSECAO"), 2);
      EXPECT_TRUE(run.report.tables.at(1).dropped_products.empty());
    }
  }
}

// A rule the checks cannot foresee: it refuses the commit once another
// program has posted a flag row, which it does while the all-or-nothing run
// purges. The one commit at the end is refused: the run ends telling the
// commit's refusal and the server's words, never as a product's refusal,
// and the store is as before. A product dropped on the way (a repeated
// code) is not told as left out: nothing was imported; the report keeps it.
// (The default mode refuses every such trigger before the purge; a rule
// installed while the run is attached never reaches the run's attachment,
// whose database triggers Firebird loads once.)
TEST(CommitRulesTest, TheOneCommitRefusedIsToldAsTheCommitsRefusalTheStoreAsBefore) {
  LegacyFolder store = SmallStore();
  store.produtos.push_back({{"CODMAT03", "P2"}, {"GRUMAT03", "1"}});
  const StoreFolder written(store);
  const auto& folder = written.path();
  TestDatabase db("commit_refused");
  db.Execute({"CREATE TABLE BLOQUEIO (ID INTEGER)", "CREATE EXCEPTION E_BLOQUEIO 'cadastro bloqueado'"});
  db.Execute(
      {"CREATE TRIGGER T_BLOQUEIO ACTIVE ON TRANSACTION COMMIT AS BEGIN "
       "IF (EXISTS (SELECT 1 FROM BLOQUEIO) AND EXISTS (SELECT 1 FROM PRODUTOS)) THEN EXCEPTION E_BLOQUEIO; "
       "END"});
  const auto before = db.Snapshot();
  Settings s = SettingsFor(db);
  s.single_transaction = true;
  const OneRun run = RunOnce(s, folder, false, [&db](const std::string& caption) {
    if (caption == kPurgeCaption) db.Execute({"INSERT INTO BLOQUEIO VALUES (1)"});
  });
  ASSERT_EQ(run.outcome, RunOutcome::kFailed) << run.text;
  for (const char* part : {"O servidor recusou a confirmação (commit) da transação da importação", "cadastro bloqueado",
                           "T_BLOQUEIO", "A importação foi desfeita por inteiro"}) {
    EXPECT_NE(run.text.find(part), std::string::npos) << run.text;
  }
  EXPECT_EQ(run.text.find("não foi importado"), std::string::npos) << run.text;
  EXPECT_EQ(run.text.find("não foram importados"), std::string::npos) << run.text;
  // The repeat alone is a dropped product; the refused commit is none.
  EXPECT_EQ(run.Lines("dropped "), std::vector<std::string>{"dropped P2"});
  ASSERT_GE(run.report.tables.size(), 2u);
  EXPECT_EQ(run.report.tables[1].dropped, 1);
  EXPECT_EQ(WithoutTable(db.Snapshot(), "BLOQUEIO"), WithoutTable(before, "BLOQUEIO"));
  EXPECT_FALSE(run.report.rows_committed);
}

// A window that hears the run's notices, to change the target between two
// checks.
class NoticeHook final : public RecordingView {
 public:
  NoticeHook(const std::string& folder, std::function<void()> on_notice)
      : RecordingView(folder), on_notice_(std::move(on_notice)) {}
  void Notice(const std::string& text) override {
    RecordingView::Notice(text);
    if (on_notice_) std::exchange(on_notice_, nullptr)();
  }

 private:
  std::function<void()> on_notice_;
};

// The default mode with a rule the checks could not see: it was switched
// off after the run attached (Firebird keeps the database triggers an
// attachment loaded), so the commits after the purge still meet it. The
// products' first commit is refused: the run stops there, telling the
// commit's refusal, no product dropped; the report's figures are what the
// store holds, counted, and the generators are set.
TEST(CommitRulesTest, ACommitRefusedAfterThePurgeEndsTheRunWithWhatTheStoreHolds) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("commit_refused_per_row");
  FillWithOldRows(db);
  for (const std::string& statement : kRule) db.Execute({statement});
  // A notice between the check of the triggers and that of the rules.
  db.Execute({"CREATE GENERATOR GEN_LOG"});
  db.Execute(
      {"CREATE TRIGGER T_LOG FOR FORNECEDORES BEFORE INSERT AS DECLARE N BIGINT; BEGIN N = GEN_ID(GEN_LOG, 1); "
       "END"});
  NoticeHook view(folder.string(), [&db] { db.Execute({"ALTER TRIGGER T_REGRA INACTIVE"}); });
  const OneRun run = RunThrough(view, SettingsFor(db));
  ASSERT_EQ(run.outcome, RunOutcome::kFailed) << run.text;
  for (const char* part :
       {"O servidor recusou a confirmação (commit) da transação da importação", "produto sem subsecao", "T_REGRA",
        "As linhas gravadas até aqui ficaram no banco", "Os geradores foram acertados",
        "O banco de dados tem agora: DESCONTOCONVENIOSUBSECAO nenhuma linha, CLIENTES 3 linhas, "
        "PRODUTOS nenhuma linha, SECAO nenhuma linha"}) {
    EXPECT_NE(run.text.find(part), std::string::npos) << run.text;
  }
  EXPECT_EQ(run.text.find("não foram importados"), std::string::npos) << run.text;
  EXPECT_TRUE(run.Lines("dropped ").empty());
  EXPECT_EQ(db.Count("CLIENTES"), 3);
  EXPECT_EQ(db.Count("PRODUTOS"), 0);
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 3);
  // The report's figures are the store's.
  EXPECT_TRUE(run.report.rows_committed);
  ASSERT_GE(run.report.tables.size(), 2u);
  for (const TableReport& t : run.report.tables) {
    SCOPED_TRACE(t.table);
    EXPECT_EQ(t.rows, db.Count(t.table));
    EXPECT_EQ(t.dropped, 0);
  }
}

}  // namespace
}  // namespace sorvan
