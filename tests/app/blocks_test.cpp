// Rows in blocks in the run: the all-or-nothing import and the dress
// rehearsal send a table's rows in blocks, not one per execution, and land
// the same as the per-row import, row for row: the same rows stored, the
// same products dropped in the same order with the same reasons, the same
// texts cut, the same figures.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/import_run.h"
#include "app/run_report.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::RecordingView;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

std::string Code(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%03d", prefix, n);
  return text;
}

// Enough rows for several blocks, with what a block must settle row by row:
// a product the server refuses in the middle of a block, a repeated code, a
// product dropped before it is posted, a name cut.
LegacyFolder Store() {
  LegacyFolder f = sorvan::testing::SmallStore();
  f.clientes.clear();
  for (int i = 1; i <= 70; ++i) f.clientes.push_back({{"NOMCLIE1", Code("CLIENTE ", i)}, {"CGCCLIE1", "1234567890"}});
  f.clientes[40] = {{"NOMCLIE1", std::string(30, 'N')}};  // cut to 20
  f.produtos.clear();
  for (int i = 1; i <= 100; ++i) {
    f.produtos.push_back({{"CODMAT03", Code("P", i)},
                          {"DESMAT03", Code("PRODUTO ", i)},
                          {"CUSMAT03", "3"},
                          {"VENMAT03", "4"},
                          {"GRUMAT03", i == 70 ? "1A" : "2"}});
    if (i % 3 == 0) f.estoque.push_back({{"CODMAT80", Code("P", i)}, {"QTDMAT80", "7.5"}});
  }
  f.produtos[89][0].second = "P010";  // a repeated code
  for (int i = 5; i <= 40; ++i) f.fornecedores.push_back({{"CODFORN2", std::to_string(i)}});
  return f;
}

// Each committed on its own.
const std::vector<std::string> kTarget = {
    "ALTER TABLE CLIENTES DROP NOME",
    "ALTER TABLE CLIENTES ADD NOME VARCHAR(20)",
    "ALTER TABLE PRODUTOS ADD CONSTRAINT CK_PRODUTO_RECUSADO CHECK (CODIGO <> 'P050')",
    // A column no stage sets keeps NULL: the INSERT names it.
    "ALTER TABLE CLIENTES ALTER COLUMN EMAIL SET DEFAULT 'nao@usar'",
};

struct Imported {
  RunReport report;
  RunReport rehearsal;  // the figures at the end of the dress rehearsal
  std::vector<std::string> dropped;
  std::vector<std::string> snapshot;
  int64_t emails = -1;  // clients whose EMAIL is not NULL
};

Imported Import(bool single_transaction, const std::string& name) {
  TempDir dir;
  Store().WriteTo(dir.path() / "legado");
  TestDatabase db("blocks_" + name);
  for (const std::string& ddl : kTarget) db.Execute({ddl});
  RecordingView view((dir.path() / "legado").string());
  ImportRun run(view);
  Imported imported;
  view.on_caption = [&](const std::string& caption) {
    if (caption == kPurgeCaption) imported.rehearsal = run.Report();
  };
  Settings settings = SettingsFor(db);
  settings.single_transaction = single_transaction;
  EXPECT_EQ(run.Execute(view.Press(settings)), RunOutcome::kSuccess);
  imported.report = run.Report();
  imported.dropped = view.Lines("dropped ");
  imported.snapshot = db.Snapshot();
  imported.emails = std::stoll(*db.Rows("SELECT COUNT(EMAIL) FROM CLIENTES").at(0).at(0));
  return imported;
}

const TableReport& Table(const RunReport& report, const std::string& table) {
  for (const TableReport& t : report.tables) {
    if (t.table == table) return t;
  }
  static const TableReport none;
  ADD_FAILURE() << "no figures for " << table;
  return none;
}

TEST(BlocksTest, OneTransactionSendsBlocksAndLandsAsThePerRowImport) {
  const Imported per_row = Import(false, "por_linha");
  const Imported single = Import(true, "unica");

  EXPECT_EQ(single.snapshot, per_row.snapshot);
  EXPECT_EQ(single.dropped, per_row.dropped);
  EXPECT_EQ(per_row.dropped, (std::vector<std::string>{"dropped P050", "dropped P070", "dropped P010"}));
  ASSERT_EQ(single.report.tables.size(), per_row.report.tables.size());
  for (size_t i = 0; i < single.report.tables.size(); ++i) {
    const TableReport& a = per_row.report.tables[i];
    const TableReport& b = single.report.tables[i];
    SCOPED_TRACE(a.table);
    EXPECT_EQ(b.records, a.records);
    EXPECT_EQ(b.rows, a.rows);
    EXPECT_EQ(b.dropped, a.dropped);
    EXPECT_EQ(b.skipped, a.skipped);
    ASSERT_EQ(b.dropped_products.size(), a.dropped_products.size());
    for (size_t k = 0; k < a.dropped_products.size(); ++k) {
      EXPECT_EQ(b.dropped_products[k].code, a.dropped_products[k].code);
      EXPECT_EQ(b.dropped_products[k].reason, a.dropped_products[k].reason);
    }
    ASSERT_EQ(b.cuts.size(), a.cuts.size());
    for (size_t k = 0; k < a.cuts.size(); ++k) {
      EXPECT_EQ(b.cuts[k].column, a.cuts[k].column);
      EXPECT_EQ(b.cuts[k].count, a.cuts[k].count);
      EXPECT_EQ(b.cuts[k].record, a.cuts[k].record);
    }
    // One execution per row, each committed at once (and one per row refused).
    EXPECT_GE(a.executions, a.rows);
    EXPECT_LE(a.executions, a.rows + a.dropped);
  }
  const TableReport& products = Table(per_row.report, "PRODUTOS");
  EXPECT_EQ(products.rows, 97);
  EXPECT_NE(products.dropped_products[0].reason.find("CK_PRODUTO_RECUSADO"), std::string::npos);
  EXPECT_EQ(Table(per_row.report, "CLIENTES").cuts.size(), 1u);
  EXPECT_EQ(per_row.emails, 0);
  EXPECT_EQ(single.emails, 0);

  // The rows of one transaction went in blocks: in the all-or-nothing
  // import and in the per-row import's dress rehearsal.
  for (const RunReport* report : {&single.report, &per_row.rehearsal}) {
    for (const char* table : {"CLIENTES", "PRODUTOS", "FORNECEDORES"}) {
      const TableReport& t = Table(*report, table);
      SCOPED_TRACE(std::string(table) +
                   (report->figures_from == FiguresFrom::kDressRehearsal ? " ensaio" : " importação"));
      EXPECT_GT(t.rows, 30);
      EXPECT_GT(t.executions, 0);
      EXPECT_LT(t.executions * 3, t.rows) << t.executions << " executions for " << t.rows << " rows";
    }
  }
  EXPECT_EQ(per_row.rehearsal.figures_from, FiguresFrom::kDressRehearsal);
  EXPECT_EQ(Table(per_row.rehearsal, "PRODUTOS").dropped, 3);
}

// A till's queue filled by a trigger on the products in an autonomous
// transaction, and a product the server refuses: a block holding it is
// undone and sent again in halves, but what the trigger committed outside
// the transaction is not undone, so a product resent would be queued again.
// The run knows of the trigger from its checks and sends the rows one per
// execution: each imported product is queued exactly once per firing (the
// real import's, and when accepted, the dress rehearsal's), the refused one
// at most as often.
TEST(BlocksTest, RowsGoOneByOneWhereTriggersWriteOutsideTheTransaction) {
  LegacyFolder store = sorvan::testing::SmallStore();
  store.produtos.clear();
  for (int i = 1; i <= 40; ++i) store.produtos.push_back({{"CODMAT03", Code("P", i)}, {"GRUMAT03", "1"}});
  struct Case {
    const char* name;
    bool single_transaction;
    int64_t firings;  // per imported product
  };
  const Case cases[] = {{"all-or-nothing", true, 1}, {"one commit per row, the rehearsal's firing accepted", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    store.WriteTo(dir.path() / "legado");
    TestDatabase db("blocks_queue");
    db.Execute({"CREATE TABLE FILA (CODIGO VARCHAR(13))",
                "ALTER TABLE PRODUTOS ADD CONSTRAINT CK_PRODUTO_RECUSADO CHECK (CODIGO <> 'P020')"});
    db.Execute(
        {"CREATE TRIGGER T_FILA FOR PRODUTOS AFTER INSERT AS BEGIN "
         "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA VALUES (NEW.CODIGO); END"});
    Settings settings = SettingsFor(db);
    settings.single_transaction = c.single_transaction;
    settings.accept_rehearsal_triggers = true;
    const OneRun ran = RunOnce(settings, dir.path() / "legado");
    ASSERT_EQ(ran.outcome, RunOutcome::kSuccess);
    EXPECT_EQ(ran.Lines("dropped "), std::vector<std::string>{"dropped P020"});
    EXPECT_EQ(db.Count("PRODUTOS"), 39);
    for (const auto& row : db.Rows("SELECT TRIM(CODIGO), COUNT(*) FROM FILA GROUP BY 1 ORDER BY 1")) {
      SCOPED_TRACE(*row[0]);
      if (*row[0] == "P020") EXPECT_LE(std::stoll(*row[1]), c.firings);
      else EXPECT_EQ(std::stoll(*row[1]), c.firings);
    }
    EXPECT_EQ(std::stoll(*db.Rows("SELECT COUNT(DISTINCT CODIGO) FROM FILA WHERE CODIGO <> 'P020'")[0][0]), 39);
    const TableReport& products = Table(ran.report, "PRODUTOS");
    EXPECT_EQ(products.executions, products.rows + products.dropped);
  }
}

}  // namespace
}  // namespace sorvan
