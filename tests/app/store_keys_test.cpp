// The store's keys and names around the replaced tables, against the real
// server: foreign keys among the replaced tables decide the purge's order
// (or refuse the run before anything changes); a store table whose name has
// accents, a space or a double quote is reserved and counted like any other;
// a text a column's character set cannot hold, and control characters in a
// legacy value, are told as what they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/import_run.h"
#include "app/run_report.h"
#include "support/legacy_folder.h"
#include "support/limited_user.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kEveryMode;
using sorvan::testing::LegacyFolder;
using sorvan::testing::LimitedUser;
using sorvan::testing::OneRun;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Keys among the replaced tables that an earlier import's rows fill: each
// re-import, in each mode, goes through (the purge follows the keys), and
// the dry run says so too.
TEST(StoreKeysTest, KeysAmongTheReplacedTablesOrderThePurgeOfAReimport) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    // Run before each re-import: what an earlier import's rows refer to.
    std::vector<std::string> refer;
  };
  const Case cases[] = {
      {"sub-sections refer to their section",
       {"ALTER TABLE SUBSECAO ADD CONSTRAINT FK_SUB_SECAO FOREIGN KEY (SECAO) REFERENCES SECAO (CODIGO)"},
       {}},
      {"a product refers to another product (nullable column)",
       {"ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)",
        "ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)"},
       {"UPDATE PRODUTOS SET CODIGO_PAI = 'P1' WHERE CODIGO <> 'P1'",
        "UPDATE PRODUTOS SET CODIGO_PAI = 'P5' WHERE CODIGO = 'P1'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db("keys_among");
    for (const std::string& key : c.keys) db.Execute({key});
    // The earlier import.
    ASSERT_EQ(RunOnce(SettingsFor(db), folder).outcome, RunOutcome::kSuccess);
    for (const RunMode& m : kEveryMode) {
      SCOPED_TRACE(m.name);
      if (!c.refer.empty()) db.Execute(c.refer);
      const auto before = db.Snapshot();
      const OneRun ran = RunIn(m, SettingsFor(db), folder);
      ASSERT_EQ(ran.outcome, m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << ran.text;
      if (m.dry_run) {
        EXPECT_EQ(db.Snapshot(), before);
        continue;
      }
      EXPECT_EQ(db.Count("SECAO"), 1);
      EXPECT_EQ(db.Count("SUBSECAO"), 2);
      EXPECT_EQ(db.Count("PRODUTOS"), 5);
      EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM SUBSECAO WHERE SECAO = 1")[0][0], "2");
    }
  }
}

// Clearing a product's reference to another product is an UPDATE: a user
// without UPDATE on PRODUTOS is refused before anything changes, and an
// UPDATE trigger writing outside the transaction is named (the dress
// rehearsal would fire it) like the INSERT and DELETE ones.
TEST(StoreKeysTest, ClearingAReferenceFirstNeedsUpdateAndNamesItsUpdateTriggers) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("keys_clear_update");
  db.Execute({"ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)"});
  db.Execute(
      {"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)"});
  ASSERT_EQ(RunOnce(SettingsFor(db), folder).outcome, RunOutcome::kSuccess);
  const std::vector<std::string> refer = {"UPDATE PRODUTOS SET CODIGO_PAI = 'P1' WHERE CODIGO <> 'P1'"};
  db.Execute(refer);

  LimitedUser limited(db);
  const std::string u = limited.Name();
  std::vector<std::string> grants = {"GRANT ALTER ANY SEQUENCE TO " + u};
  for (const char* generator :
       {"GEN_CLIENTES_ID", "GEN_SECAO_ID", "GEN_SUBSECAO_ID", "GEN_FORNECEDORES_ID", "GEN_CONVENIOS_ID"}) {
    grants.push_back("GRANT USAGE ON SEQUENCE " + std::string(generator) + " TO " + u);
  }
  for (const char* table :
       {"CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES", "DESCONTOCONVENIOSUBSECAO"}) {
    grants.push_back("GRANT SELECT, INSERT, DELETE ON " + std::string(table) + " TO " + u);
  }
  db.Execute(grants);
  const auto before = db.Snapshot();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    const OneRun ran = RunIn(m, limited.SettingsFor(), folder);
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    EXPECT_TRUE(Has(ran.text,
                    "\n- UPDATE na tabela PRODUTOS (o esvaziamento limpa antes as colunas que se referem a "
                    "outra linha): GRANT UPDATE ON PRODUTOS TO " +
                        u + ";"))
        << ran.text;
    EXPECT_EQ(db.Snapshot(), before);
  }
  db.Execute({"GRANT UPDATE ON PRODUTOS TO " + u});
  EXPECT_EQ(RunOnce(limited.SettingsFor(), folder).outcome, RunOutcome::kSuccess);

  db.Execute({"CREATE TABLE FILA_CAIXA (CODIGO VARCHAR(13))"});
  db.Execute(
      {"CREATE TRIGGER T_FILA_ALTERA FOR PRODUTOS AFTER UPDATE AS BEGIN "
       "IN AUTONOMOUS TRANSACTION DO INSERT INTO FILA_CAIXA VALUES (OLD.CODIGO); END"});
  db.Execute(refer);  // queues the four products itself
  const int64_t queued = db.Count("FILA_CAIXA");
  const OneRun ran = RunOnce(SettingsFor(db), folder);
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  EXPECT_TRUE(Has(ran.text, "\n- T_FILA_ALTERA (PRODUTOS): IN AUTONOMOUS TRANSACTION")) << ran.text;
  EXPECT_EQ(db.Count("FILA_CAIXA"), queued);
}

// Products referring to sub-sections: the purge's order needs nothing more,
// but the stages insert the products before the sub-sections, so every
// product is refused by the key. The dress rehearsal (or the all-or-nothing
// import) finds it, naming the key; the store stays as it was.
TEST(StoreKeysTest, ProductsReferringToSubSectionsAreRefusedByTheRehearsalNotThePurge) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("keys_products");
  ASSERT_EQ(RunOnce(SettingsFor(db), folder).outcome, RunOutcome::kSuccess);
  db.Execute(
      {"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_SUB FOREIGN KEY (SUBSECAO) REFERENCES SUBSECAO (CODIGO)"});
  const auto before = db.Snapshot();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    const OneRun ran = RunIn(m, SettingsFor(db), folder);
    EXPECT_EQ(db.Snapshot(), before);
    // The dry run sends no row.
    if (m.dry_run) {
      EXPECT_EQ(ran.outcome, RunOutcome::kVerified) << ran.text;
      continue;
    }
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    EXPECT_TRUE(Has(ran.text, "Nenhuma linha")) << ran.text;
    EXPECT_TRUE(Has(ran.text, "a chave estrangeira FK_PRODUTO_SUB de PRODUTOS")) << ran.text;
    EXPECT_FALSE(Has(ran.text, "Não é possível apagar")) << ran.text;
  }
}

// Sections and sub-sections referring to each other through columns that
// refuse NULL: no order empties them. Every mode, the dry run too, refuses
// before anything changes, naming both keys.
TEST(StoreKeysTest, KeysThatLeaveThePurgeNoOrderRefuseTheRunBeforeAnythingChanges) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("keys_cycle");
  FillWithOldRows(db);
  db.Execute({"ALTER TABLE SECAO ADD PRINCIPAL INTEGER DEFAULT 9 NOT NULL",
              "ALTER TABLE SUBSECAO ADD SECAO_DONA INTEGER DEFAULT 9 NOT NULL"});
  db.Execute(
      {"ALTER TABLE SECAO ADD CONSTRAINT FK_SECAO_PRINCIPAL FOREIGN KEY (PRINCIPAL) REFERENCES SUBSECAO (CODIGO)",
       "ALTER TABLE SUBSECAO ADD CONSTRAINT FK_SUBSECAO_DONA FOREIGN KEY (SECAO_DONA) REFERENCES SECAO (CODIGO)"});
  const auto before = db.Snapshot();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    const OneRun ran = RunIn(m, SettingsFor(db), folder);
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    const std::string& text = ran.text;
    EXPECT_TRUE(Has(text, "não deixam esvaziá-las em nenhuma ordem")) << text;
    EXPECT_TRUE(Has(text, "\n- restrição FK_SECAO_PRINCIPAL: SECAO (PRINCIPAL) se refere a SUBSECAO")) << text;
    EXPECT_TRUE(Has(text, "\n- restrição FK_SUBSECAO_DONA: SUBSECAO (SECAO_DONA) se refere a SECAO")) << text;
    EXPECT_TRUE(Has(text, kNothingChangedText)) << text;
    EXPECT_EQ(db.Snapshot(), before);
  }
}

// Store tables referring to the clients whose names need quotes (accents in
// the database's ISO8859_1, a space and a double quote): reserved and
// counted like any other. With rows referring to the old clients the run is
// refused naming the table; with none it imports.
TEST(StoreKeysTest, ReferringTablesWithAccentsSpacesOrQuotesInTheirNames) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  const std::string names[] = {"VENDAS_AÇÃO", "Vendas do \"Caixa\" 2"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string quoted = "\"";
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    TestDatabase db("keys_names");
    db.Execute({"CREATE TABLE " + quoted +
                " (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, "
                "CONSTRAINT FK_VENDA_CLIENTE FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO) ON DELETE SET NULL)"});
    FillWithOldRows(db);
    db.Execute({"INSERT INTO " + quoted + " VALUES (1, 900)", "INSERT INTO " + quoted + " VALUES (2, NULL)"});
    const auto before = db.Snapshot();
    for (const RunMode& m : kEveryMode) {
      SCOPED_TRACE(m.name);
      const OneRun ran = RunIn(m, SettingsFor(db), folder);
      EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
      EXPECT_TRUE(Has(ran.text, "- A tabela " + name +
                                    " se refere a CLIENTES (restrição FK_VENDA_CLIENTE, ON DELETE "
                                    "SET NULL): esvaziar CLIENTES deixaria sem valor (SET NULL) a coluna CLIENTE em 1 "
                                    "linha de " +
                                    name + "."))
          << ran.text;
      EXPECT_TRUE(Has(ran.text, kNothingChangedText)) << ran.text;
      EXPECT_EQ(db.Snapshot(), before);
    }
    // The sale no longer refers to an old client: the run goes on.
    db.Execute({"UPDATE " + quoted + " SET CLIENTE = NULL"});
    for (const RunMode& m : kEveryMode) {
      SCOPED_TRACE(m.name);
      const OneRun ran = RunIn(m, SettingsFor(db), folder);
      EXPECT_EQ(ran.outcome, m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << ran.text;
    }
    EXPECT_EQ(db.Count("CLIENTES"), 3);
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM " + quoted)[0][0], "2");
  }
}

// A referring table whose name ISO8859_1 cannot hold (the connection's
// character set): the run can neither reserve it nor count its rows, and is
// refused before anything changes, naming it in Portuguese.
TEST(StoreKeysTest, ReferringTableNamedOutsideTheConnectionsCharacterSetIsRefusedNamingIt) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("keys_name_outside");
  db.Execute(
      {"CREATE TABLE \"VENDAS_ŁÓDŹ\" (ID INTEGER, CLIENTE INTEGER, CONSTRAINT FK_VENDA_LODZ FOREIGN KEY "
       "(CLIENTE) REFERENCES CLIENTES (CODIGO))"});
  FillWithOldRows(db);
  const auto before = db.Snapshot();
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    const OneRun ran = RunIn(m, SettingsFor(db), folder);
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    EXPECT_TRUE(Has(ran.text,
                    "O nome de uma tabela da loja com chave estrangeira (VENDAS_ŁÓDŹ) tem caracteres que o "
                    "conjunto de caracteres da conexão com o banco de dados (ISO8859_1) não representa"))
        << ran.text;
    EXPECT_TRUE(Has(ran.text, kNothingChangedText)) << ran.text;
    EXPECT_EQ(db.Snapshot(), before);
  }
}

// A supplier's name with accents for a column the store declared in ASCII:
// the server cannot hold it. The refusal names the column, its character
// set, the value and the legacy record, and never calls it a number.
TEST(StoreKeysTest, TextTheColumnsCharacterSetCannotHoldIsToldAsSuch) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = SmallStore();
  store.fornecedores[1].push_back({"FANFORN2", "AÇÃO & CIA"});
  store.WriteTo(folder);
  TestDatabase db("keys_charset");
  db.Execute({"ALTER TABLE FORNECEDORES DROP NOME"});
  db.Execute({"ALTER TABLE FORNECEDORES ADD NOME VARCHAR(50) CHARACTER SET ASCII"});
  FillWithOldRows(db);
  const auto before = db.Snapshot();
  const OneRun ran = RunOnce(SettingsFor(db), folder);
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  const std::string& text = ran.text;
  EXPECT_TRUE(Has(text, "a coluna FORNECEDORES.NOME (conjunto de caracteres ASCII) não guarda o texto 'AÇÃO & CIA'"))
      << text;
  EXPECT_TRUE(Has(text, "FORNE02I")) << text;
  EXPECT_TRUE(Has(text, "registro 2")) << text;
  EXPECT_FALSE(Has(text, "número")) << text;
  EXPECT_TRUE(Has(text, kNothingChangedText)) << text;
  EXPECT_EQ(db.Snapshot(), before);
}

// A legacy text with characters ISO8859_1 lacks (box-drawing characters of
// the DOS page): the client stores their nearest form, and the report lists
// the column, the record, and the text before and after.
TEST(StoreKeysTest, TextWithCharactersTheDatabaseCannotHoldIsListedWithItsStoredForm) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = SmallStore();
  store.code_page = "IBM850";
  store.mark = 0x02;
  store.fornecedores[2].push_back({"FANFORN2", "CAFÉ ─ AÇÃO │ 5"});
  store.WriteTo(folder);
  TestDatabase db("keys_replaced");
  const OneRun ran = RunOnce(SettingsFor(db), folder);
  ASSERT_EQ(ran.outcome, RunOutcome::kSuccess) << ran.text;
  EXPECT_EQ(db.Rows("SELECT NOME FROM FORNECEDORES WHERE CODIGO = 3")[0][0], "CAFÉ - AÇÃO | 5");
  ASSERT_EQ(ran.report.tables.size(), 6u);
  const TableReport& suppliers = ran.report.tables[4];
  ASSERT_EQ(suppliers.replaced.size(), 1u);
  EXPECT_EQ(suppliers.replaced[0].column, "FORNECEDORES.NOME");
  EXPECT_EQ(suppliers.replaced[0].record, 3u);
  EXPECT_TRUE(suppliers.cuts.empty());
  const std::string report = ReportText(ran.report);
  EXPECT_TRUE(Has(report,
                  "Textos com caracteres que o banco de dados (ISO8859_1) não guarda, gravados com a forma "
                  "mais próxima:\n  FORNECEDORES.NOME: 1 texto; o primeiro em "))
      << report;
  EXPECT_TRUE(Has(report, "registro 3: \"CAFÉ ─ AÇÃO │ 5\" -> \"CAFÉ - AÇÃO | 5\"")) << report;
}

// Control characters in a legacy product code (a repeated one, dropped) and
// name: every message and report line shows them escaped; the stored name
// keeps them.
TEST(StoreKeysTest, ControlCharactersOfALegacyValueAreShownEscapedAndStoredAsTheyAre) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = SmallStore();
  const std::string code = "P\x1B[2J\x07X";
  const std::string name = "ARROZ\x1B[1m\x07 5KG";
  store.produtos.push_back({{"CODMAT03", code}, {"GRUMAT03", "1"}, {"DESMAT03", name}});
  store.produtos.push_back({{"CODMAT03", code}, {"GRUMAT03", "1"}});
  store.WriteTo(folder);
  TestDatabase db("keys_controls");
  const OneRun ran = RunOnce(SettingsFor(db), folder);
  ASSERT_EQ(ran.outcome, RunOutcome::kSuccess) << ran.text;
  const std::string shown = "P\\x1B[2J\\x07X";
  EXPECT_TRUE(Has(ran.text, "código '" + shown + "' repetido")) << ran.text;
  ASSERT_EQ(ran.report.tables.size(), 6u);
  ASSERT_EQ(ran.report.tables[1].dropped_products.size(), 1u);
  EXPECT_EQ(ran.report.tables[1].dropped_products[0].code, shown);
  // The server's quote of the value too, in the report.
  EXPECT_TRUE(Has(ran.report.tables[1].dropped_products[0].server,
                  "valor repetido na chave PK_PRODUTOS de PRODUTOS: (\"CODIGO\" = '" + shown + "')"))
      << ran.report.tables[1].dropped_products[0].server;
  auto raw = [](const std::string& s) { return s.find_first_of("\x1B\x07") != std::string::npos; };
  EXPECT_FALSE(raw(ran.text)) << ran.text;
  for (const std::string& line : ran.log) EXPECT_FALSE(raw(line)) << line;
  EXPECT_FALSE(raw(ReportText(ran.report))) << ReportText(ran.report);
  EXPECT_EQ(db.Rows("SELECT PRODUTO FROM PRODUTOS WHERE CODIGO = '" + code + "'")[0][0], name);
}

// A product whose code an earlier record already has is dropped with the
// same sentence in every mode, naming both records; the real runs, where
// the server refuses it, keep the server's own text in the report only.
TEST(StoreKeysTest, ARepeatedProductIsToldNamingBothRecordsInEveryMode) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  LegacyFolder store = SmallStore();
  store.produtos.push_back({{"CODMAT03", "P2"}, {"GRUMAT03", "1"}});
  store.WriteTo(folder);
  const std::string sentence = "código 'P2' repetido (PRODUTOS.CODIGO); já importado do registro 2 (registro 6)";
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    TestDatabase db(std::string("keys_repeat_") + std::to_string(&m - kEveryMode));
    const OneRun ran = RunIn(m, SettingsFor(db), folder);
    ASSERT_EQ(ran.outcome, m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess) << ran.text;
    ASSERT_EQ(ran.report.tables.size(), 6u);
    const TableReport& products = ran.report.tables[1];
    ASSERT_EQ(products.dropped_products.size(), 1u);
    EXPECT_EQ(products.dropped_products[0].reason, sentence);
    if (m.dry_run) continue;
    EXPECT_EQ(db.Count("PRODUTOS"), 5);
    EXPECT_TRUE(Has(ran.text, "\nP2 (registro 6): " + sentence)) << ran.text;
    for (const char* server : {"PK_PRODUTOS", "violation", "recusou a linha"})
      EXPECT_FALSE(Has(ran.text, server)) << ran.text;
    EXPECT_TRUE(Has(products.dropped_products[0].server, "PK_PRODUTOS")) << products.dropped_products[0].server;
    EXPECT_TRUE(Has(ReportText(ran.report), "  P2 (registro 6): " + sentence + "\n    recusado pelo servidor: "))
        << ReportText(ran.report);
  }
}

}  // namespace
}  // namespace sorvan
