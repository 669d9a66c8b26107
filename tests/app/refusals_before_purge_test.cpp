// What the run refuses before its first DELETE, in both import modes: target
// schemas that would refuse the rows, other programs holding or referring to
// the rows, and legacy values no stage can convert. Each case must leave the
// target exactly as it was (rows and generators) and say why. Then what can
// only fail after the purge: a CHECK constraint refusing a row mid-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/other_program.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/connection.h"
#include "target/query.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::kEveryMode;
using sorvan::testing::kImportModes;
using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::OtherProgram;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// Another program's uncommitted change, held while the run goes.
std::shared_ptr<void> HoldUncommittedUpdate(const TestDatabase& db, const std::string& update) {
  // The shared_ptr<void> keeps the deleter of OtherProgram, so the caller can hold the open
  // transaction without knowing its type. Nothing commits after ExecSQL, so the change stays
  // pending until the last copy of the pointer is gone; the statement may be an UPDATE or an
  // INSERT.
  auto other = std::make_shared<OtherProgram>(db);
  target::Query hold(other->connection);
  hold.SetSQL(update);
  hold.ExecSQL();
  return other;  // its destructor rolls the change back
}

struct Case {
  const char* name;
  // Order matters between the lists: a table must be committed before rows go into it, as with
  // VENDAS.
  std::vector<std::vector<std::string>> ddl;  // each list committed on its own
  // When set, this function must write the folder itself, since RunCases then does not. That lets
  // a case alter the files after they are written as well as the records before.
  std::function<void(LegacyFolder&, const std::filesystem::path&)> legacy;
  std::vector<std::string> expected;  // parts of the message
  std::function<std::shared_ptr<void>(const TestDatabase&)> during = nullptr;
  // The target's schema, when not the sample one.
  std::function<std::vector<std::string>()> schema = nullptr;
};

// The sample schema with one of its lines changed.
std::vector<std::string> SchemaWith(const std::string& line, const std::string& instead) {
  std::vector<std::string> ddl = sorvan::testing::SchemaStatements(sorvan::testing::SchemaFile());
  for (std::string& statement : ddl) {
    // The text is matched exactly, spacing included, and the first match in each statement is
    // replaced. If nothing matches, the schema comes back unchanged with no error, so a line
    // edited in the schema file must be edited in the case too.
    if (const auto at = statement.find(line); at != std::string::npos) statement.replace(at, line.size(), instead);
  }
  return ddl;
}

// Each case has a database of its own, but the import modes run one after the other on that same
// database. The second run therefore relies on the first having left it as it was, which the
// comparison at the end of each round checks.
void RunCases(const std::string& prefix, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto folder = dir.path() / "legado";
    // The address of c less the start of the vector is the case's index, which gives names such as
    // refusal_target_0 and refusal_target_1. This needs c to be a reference into cases; a copy
    // would give a meaningless distance.
    TestDatabase db(prefix + std::to_string(&c - cases.data()), c.schema ? c.schema() : std::vector<std::string>{});
    // The old rows go in before the case's statements because some of those need them: VENDAS can
    // refer to product 'OLD' or client 900 just when these exist.
    FillWithOldRows(db);
    for (const auto& batch : c.ddl) db.Execute(batch);
    LegacyFolder store = SmallStore();
    if (c.legacy) {
      c.legacy(store, folder);
    } else {
      store.WriteTo(folder);
    }
    const auto before = db.Snapshot();
    for (const RunMode& mode : kImportModes) {
      SCOPED_TRACE(mode.name);
      std::shared_ptr<void> held = c.during ? c.during(db) : nullptr;
      const OneRun ran = RunIn(mode, SettingsFor(db), folder);
      EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
      // Rolls the other program's change back before the target is read again and before the next
      // mode starts; left open, it would still hold its locks.
      held.reset();
      ASSERT_EQ(ran.Lines("error").size(), 1u);
      const std::string error = ran.Lines("error")[0];
      if (std::getenv("SHOW_ERRORS")) std::printf("---- %s\n%s\n", c.name, error.c_str());
      for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << error;
      // The all-or-nothing import may find it while importing, and undo it all.
      const bool nothing = error.find("Nada foi apagado nem gravado") != std::string::npos;
      // A run that commits row by row could not undo what it wrote, so without mode.single just
      // the first wording is accepted.
      EXPECT_TRUE(nothing || (mode.single && error.find("desfeita por inteiro") != std::string::npos)) << error;
      EXPECT_TRUE(ran.Lines("message").empty());
      EXPECT_EQ(db.Snapshot(), before) << error;
    }
  }
}

TEST(RefusalsBeforePurgeTest, TargetFaultsLeaveTheTargetAsItWas) {
  // The statements are split so the old rows fit the new rule. ATIVO is added with a default and
  // then loses it; EMAIL is filled and then made NOT NULL, which the server refuses while a row
  // holds NULL. In the VENDAS case with products, one of the two rows has a NULL reference, so 1
  // row is counted as blocking, not 2.
  const std::vector<Case> cases = {
      {"a NOT NULL column the import never sets",
       {{"ALTER TABLE PRODUTOS ADD ATIVO CHAR(1) DEFAULT 'S' NOT NULL"},
        {"ALTER TABLE PRODUTOS ALTER ATIVO DROP DEFAULT"}},
       nullptr,
       {"A coluna PRODUTOS.ATIVO não aceita valor nulo e não tem valor padrão", "Nada foi apagado"}},
      {"a NOT NULL column in the INSERT that the stage never assigns",
       {{"UPDATE CLIENTES SET EMAIL = 'x'"}, {"ALTER TABLE CLIENTES ALTER EMAIL SET NOT NULL"}},
       nullptr,
       {"A coluna CLIENTES.EMAIL não aceita valor nulo", "a importação nunca a preenche"}},
      {"a NOT NULL column with a default, in the INSERT but never assigned (the INSERT sends NULL)",
       {{"UPDATE PRODUTOS SET LISTA = 'N'"},
        {"ALTER TABLE PRODUTOS ALTER LISTA SET NOT NULL"},
        {"ALTER TABLE PRODUTOS ALTER LISTA SET DEFAULT 'N'"}},
       nullptr,
       {"A coluna PRODUTOS.LISTA não aceita valor nulo, mas a importação nunca a preenche",
        "PRODUTOS.LISTA is a required field", "Permita nulos nessa coluna"}},
      {"a NOT NULL column a BEFORE trigger fills, in the INSERT but never assigned",
       {{"UPDATE CLIENTES SET EMAIL = 'x'"},
        {"ALTER TABLE CLIENTES ALTER EMAIL SET NOT NULL"},
        {"CREATE TRIGGER T_EMAIL FOR CLIENTES BEFORE INSERT AS BEGIN NEW.EMAIL = COALESCE(NEW.EMAIL, '-'); END"}},
       nullptr,
       {"A coluna CLIENTES.EMAIL não aceita valor nulo, mas a importação nunca a preenche"}},
      {"a computed column the import writes",
       {{"ALTER TABLE PRODUTOS DROP LISTA"}, {"ALTER TABLE PRODUTOS ADD LISTA COMPUTED BY ('N')"}},
       nullptr,
       {"A coluna PRODUTOS.LISTA é calculada (COMPUTED BY)"}},
      {"a product code longer than PRODUTOS.CODIGO: cut codes would merge products",
       {},
       [](LegacyFolder& f, const std::filesystem::path& folder) {
         // The sixth product, with a code of 13 digits. The schema of this case narrows CODIGO
         // from 13 characters to 8, so the code would fit the sample schema and fails here for its
         // length alone.
         f.produtos.push_back({{"CODMAT03", "7891234567890"}, {"GRUMAT03", "1"}});
         f.WriteTo(folder);
       },
       {"O código '7891234567890' não cabe na coluna PRODUTOS.CODIGO (8 caracteres)",
        "MATER03I.DBF, campo CODMAT03, registro 6.", "Aumente a coluna PRODUTOS.CODIGO"},
       nullptr,
       [] { return SchemaWith("CODIGO               VARCHAR(13) NOT NULL", "CODIGO VARCHAR(8) NOT NULL"); }},
      {"two clients with the CPF a unique index keeps apart",
       {{"CREATE UNIQUE INDEX UQ_CLIENTES_CIC ON CLIENTES (CIC)"}},
       [](LegacyFolder& f, const std::filesystem::path& folder) {
         // The two CPFs differ as text and become equal once 12345678901 is written with its
         // punctuation, as 123.456.789-01. Comparing the legacy fields as they stand would miss
         // the repeat. Positions 0 and 2 are records 1 and 3 in the message.
         f.clientes[0].push_back({"CGCCLIE1", "123.456.789-01"});
         f.clientes[2].push_back({"CGCCLIE1", "12345678901"});
         f.WriteTo(folder);
       },
       {"O valor '123.456.789-01' se repete na coluna CLIENTES.CIC, que não aceita valores repetidos.",
        "CLIEN01I.DBF, registros 1 e 3."}},
      {"a missing column",
       {{"ALTER TABLE CLIENTES DROP RG"}},
       nullptr,
       {"A tabela CLIENTES do banco de dados não tem a coluna RG"}},
      {"a missing table",
       {{"ALTER TABLE DESCONTOCONVENIOSUBSECAO DROP CONSTRAINT FK_DESCONTO_CONVENIO"}, {"DROP TABLE CONVENIOS"}},
       nullptr,
       {"O banco de dados não tem a tabela CONVENIOS"}},
      {"a sales table whose rows would stop the purge (no action)",
       {{"CREATE TABLE VENDAS (ID INTEGER, PRODUTO VARCHAR(13), "
         "CONSTRAINT FK_VENDAS_PRODUTO FOREIGN KEY (PRODUTO) REFERENCES PRODUTOS (CODIGO))"},
        {"INSERT INTO VENDAS VALUES (1, 'OLD')", "INSERT INTO VENDAS VALUES (2, NULL)"}},
       nullptr,
       {"A tabela VENDAS se refere a PRODUTOS (restrição FK_VENDAS_PRODUTO, ON DELETE RESTRICT): "
        "1 linha de VENDAS impede que PRODUTOS seja esvaziada."}},
      {"sale items the purge would delete with their products (cascade)",
       {{"CREATE TABLE ITENSVENDA (ID INTEGER, PRODUTO VARCHAR(13), CONSTRAINT FK_ITENS_PRODUTO "
         "FOREIGN KEY (PRODUTO) REFERENCES PRODUTOS (CODIGO) ON DELETE CASCADE)"},
        {"INSERT INTO ITENSVENDA VALUES (1, 'OLD')", "INSERT INTO ITENSVENDA VALUES (2, 'OLD')"}},
       nullptr,
       {"A tabela ITENSVENDA se refere a PRODUTOS (restrição FK_ITENS_PRODUTO, ON DELETE CASCADE): "
        "esvaziar PRODUTOS apagaria também 2 linhas de ITENSVENDA."}},
      {"sales that would lose their client (set null)",
       {{"CREATE TABLE VENDAS (ID INTEGER, CLIENTE INTEGER, CONSTRAINT FK_VENDAS_CLIENTE "
         "FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO) ON DELETE SET NULL)"},
        {"INSERT INTO VENDAS VALUES (1, 900)", "INSERT INTO VENDAS VALUES (2, 900)"}},
       nullptr,
       {"esvaziar CLIENTES deixaria sem valor (SET NULL) a coluna CLIENTE em 2 linhas de VENDAS"}},
      {"another program's uncommitted change",
       {},
       nullptr,
       {"Outro programa está gravando nas tabelas que a importação substitui", "lock conflict"},
       [](const TestDatabase& db) { return HoldUncommittedUpdate(db, "UPDATE FORNECEDORES SET NOME = 'EM USO'"); }},
      {"another program's uncommitted insert",
       {},
       nullptr,
       {"Outro programa está gravando nas tabelas que a importação substitui", "lock conflict"},
       [](const TestDatabase& db) {
         return HoldUncommittedUpdate(db, "INSERT INTO CLIENTES (CODIGO, NOME) VALUES (1, 'NOVO')");
       }},
      {"another program's uncommitted sale in a table that refers to the clients",
       {{"CREATE TABLE VENDAS (ID INTEGER, CLIENTE INTEGER, CONSTRAINT FK_VENDAS_CLIENTE "
         "FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO) ON DELETE SET NULL)"}},
       nullptr,
       {"Outro programa está gravando em VENDAS, que se refere às tabelas que a importação substitui",
        "Tabelas em uso por outro programa: VENDAS.", "lock conflict"},
       [](const TestDatabase& db) { return HoldUncommittedUpdate(db, "INSERT INTO VENDAS VALUES (1, 900)"); }},
      {"a trigger that refuses every product",
       {{"CREATE EXCEPTION E_PRODUTO_RECUSADO 'produto recusado pelo gatilho'"},
        {"CREATE TRIGGER T_RECUSA FOR PRODUTOS BEFORE INSERT AS BEGIN EXCEPTION E_PRODUTO_RECUSADO; END"}},
       nullptr,
       {"PRODUTOS", "produto recusado pelo gatilho"}},
      {"a foreign key from products to sub-sections, which are written after them",
       {{"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_SUBSECAO FOREIGN KEY (SUBSECAO) REFERENCES SUBSECAO "
         "(CODIGO)"}},
       nullptr,
       {"Nenhuma linha", "PRODUTOS", "FK_PRODUTO_SUBSECAO"}},
      {"a CHECK constraint that refuses the last supplier",
       {{"ALTER TABLE FORNECEDORES ADD CONSTRAINT CK_ULTIMO CHECK (CODIGO <> 4)"}},
       nullptr,
       {"CK_ULTIMO", "FORNE02I.DBF, registro 4."}},
  };
  RunCases("refusal_target_", cases);
}

TEST(RefusalsBeforePurgeTest, LegacyFaultsLeaveTheTargetAsItWas) {
  // Turns a change to the records into the function Case expects, changing first and writing
  // after. change is captured by copy because the inner function is called from RunCases, after
  // the parameter is gone.
  auto write = [](std::function<void(LegacyFolder&)> change) {
    return [change](LegacyFolder& f, const std::filesystem::path& folder) {
      change(f);
      f.WriteTo(folder);
    };
  };
  const std::vector<Case> cases = {
      {"a bad group code mid-table",
       {},
       write([](LegacyFolder& f) {
         // The bad code sits between two good ones: group 1 converts before X is met, so a run
         // that wrote as it read would already have changed the target.
         f.grupos = {{{"CODGRU21", "1"}}, {{"CODGRU21", "X"}}, {{"CODGRU21", "3"}}};
       }),
       {"'X' is not a valid integer value\nArquivo ", "GRUPO21I.DBF, campo CODGRU21, registro 2.\n",
        "Nada foi apagado nem gravado"}},
      {"a bad supplier code mid-table",
       {},
       write([](LegacyFolder& f) {
         f.fornecedores[2] = {{"CODFORN2", "1A"}};
       }),
       {"'1A' is not a valid integer value\nArquivo ", "FORNE02I.DBF, campo CODFORN2, registro 3."}},
      {"a bad agreement code mid-table",
       {},
       write([](LegacyFolder& f) {
         f.convenios[1] = {{"CODCON23", "Z"}};
       }),
       {"'Z' is not a valid integer value\nArquivo ", "CONVE23I.DBF, campo CODCON23, registro 2."}},
      {"a maximum discount too large for its column",
       {},
       write([](LegacyFolder& f) {
         // 12345678901 is made of digits alone but is above 2147483647, the largest 32-bit
         // integer, so it fails as an overflow and not as invalid text.
         f.grupos[1] = {{"CODGRU21", "2"}, {"DESMAX21", "12345678901"}};
       }),
       {"Integer overflow\nArquivo ", "GRUPO21I.DBF, campo DESMAX21, registro 2."}},
      {"two supplier codes that become the same key",
       {},
       write([](LegacyFolder& f) {
         // "10" and "0010" are different texts and the same integer, 10. The record between them
         // shows that repeats are found without being neighbours, and the message names records 1
         // and 3.
         f.fornecedores = {{{"CODFORN2", "10"}}, {{"CODFORN2", "2"}}, {{"CODFORN2", "0010"}}};
       }),
       {"O código '10' se repete na coluna FORNECEDORES.CODIGO", "FORNE02I.DBF, campo CODFORN2, registros 1 e 3."}},
      {"records beyond the header's count",
       {},
       [](LegacyFolder& f, const std::filesystem::path& folder) {
         f.WriteTo(folder);
         // The header still counts 3 of the 4 suppliers the file holds.
         std::fstream file(folder / "FORNE02I.DBF", std::ios::in | std::ios::out | std::ios::binary);
         // A DBF header holds its record count in bytes 4 to 7, lowest byte first, so 3, 0, 0, 0
         // reads as 3. The stream is opened for reading too because opening for output alone would
         // empty the file.
         file.seekp(4);
         const char count[4] = {3, 0, 0, 0};
         file.write(count, 4);
       },
       {"FORNE02I.DBF tem 1 registro além dos que o cabeçalho indica"}},
  };
  RunCases("refusal_legacy_", cases);
}

// A database in read-only mode is refused before anything, by a dry run too
// (whose transactions only read, so nothing else would find it).
TEST(RefusalsBeforePurgeTest, ReadOnlyDatabaseIsRefusedInEveryMode) {
  const StoreFolder written(SmallStore());
  const auto& folder = written.path();
  TestDatabase db("refusal_read_only");
  // gfix changes the mode from outside the program, through the shell, and exit code 0 is taken as
  // success. The database has to exist first, so this follows its creation.
  auto access_mode = [&db](const char* mode) {
    const std::string command = std::string("gfix -mode ") + mode + " -user '" + db.Login().user + "' -password '" +
                                db.Login().password + "' '" + db.Dsn() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  access_mode("read_only");
  for (const RunMode& m : kEveryMode) {
    SCOPED_TRACE(m.name);
    const OneRun ran = RunIn(m, SettingsFor(db), folder);
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    ASSERT_EQ(ran.Lines("error").size(), 1u);
    EXPECT_NE(ran.error.find("está em modo somente leitura"), std::string::npos) << ran.error;
    EXPECT_EQ(ran.Lines("caption"), sorvan::testing::kRefusedInTheStoreChecks) << ran.error;
  }
  access_mode("read_write");  // so the database can be dropped
}

// A refusal the dress rehearsal could not see: the target changes between the
// rehearsal and the run (here a trigger starts refusing supplier 3 once
// another program has written a row of its own table).
TEST(RefusalsAfterPurgeTest, RefusalMidRunKeepsRowsAndSetsGeneratorsToTheHighestKeys) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  TestDatabase db("refusal_mid_run");
  LegacyFolder store = SmallStore();
  store.produtos.push_back({{"CODMAT03", "PX"}, {"GRUMAT03", "X"}});  // dropped on the way
  store.WriteTo(folder);
  FillWithOldRows(db);
  db.Execute({"CREATE TABLE CONTROLE (ID INTEGER)", "CREATE EXCEPTION E_FORNECEDOR 'fornecedor recusado'"});
  // While CONTROLE is empty the trigger lets supplier 3 through, so the rehearsal passes. One row
  // in CONTROLE is enough to make it refuse.
  db.Execute(
      {"CREATE TRIGGER T_FORNECEDOR FOR FORNECEDORES BEFORE INSERT AS BEGIN "
       "IF (NEW.CODIGO = 3 AND EXISTS (SELECT 1 FROM CONTROLE)) THEN EXCEPTION E_FORNECEDOR; END"});
  const auto before = db.Snapshot();
  // Called with the captions the run shows. The purge caption falls between the rehearsal and the
  // real writes, so the row put in CONTROLE at that moment arms the trigger for the second alone.
  auto change_target_at_purge = [&db](const std::string& caption) {
    if (caption == kPurgeCaption) db.Execute({"INSERT INTO CONTROLE VALUES (1)"});
  };

  // All-or-nothing: the server's refusal undoes the whole run.
  {
    Settings s = SettingsFor(db);
    s.single_transaction = true;
    const OneRun ran = RunOnce(s, folder, false, change_target_at_purge);
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    ASSERT_EQ(ran.Lines("error").size(), 1u);
    EXPECT_NE(ran.error.find("fornecedor recusado"), std::string::npos) << ran.error;
    EXPECT_NE(ran.error.find("desfeita por inteiro"), std::string::npos) << ran.error;
  }
  // The row was not written by the run, so the run's rollback does not remove it. It has to go
  // before the comparison, since the snapshot was taken with CONTROLE empty, and before the next
  // run, whose rehearsal would otherwise be refused.
  db.Execute({"DELETE FROM CONTROLE"});  // the other program's row
  EXPECT_EQ(db.Snapshot(), before);

  // One commit per row: what was written stays, and no generator is behind
  // its table, so the store's next new client cannot collide.
  const OneRun ran = RunOnce(SettingsFor(db), folder, false, change_target_at_purge);
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  ASSERT_EQ(ran.Lines("error").size(), 1u);
  const std::string error = ran.error;
  EXPECT_NE(error.find("fornecedor recusado"), std::string::npos) << error;
  EXPECT_NE(error.find("FORNE02I.DBF, registro 3."), std::string::npos) << error;
  EXPECT_NE(error.find("Os geradores foram acertados"), std::string::npos) << error;
  // The products dropped before the failure are not forgotten.
  EXPECT_NE(error.find("\n1 produto não foi importado:\nPX (registro 6): 'X' is not a valid integer value"),
            std::string::npos)
      << error;
  // The run stops at supplier 3, so what came earlier is complete: 3 clients, and 5 of the 6
  // products, PX having been dropped. Suppliers 1 and 2 were committed, and CONVENIOS is left
  // empty.
  EXPECT_EQ(db.Count("CLIENTES"), 3);
  EXPECT_EQ(db.Count("PRODUTOS"), 5);
  EXPECT_EQ(db.Count("FORNECEDORES"), 2);
  EXPECT_EQ(db.Count("CONVENIOS"), 0);
  // Each generator ends at the highest key in its table: 2 for the suppliers kept, and 0 for
  // CONVENIOS, which has no rows. The next value drawn is then one above the last key used.
  EXPECT_EQ(db.Generator("GEN_CLIENTES_ID"), 3);
  EXPECT_EQ(db.Generator("GEN_SECAO_ID"), 1);
  EXPECT_EQ(db.Generator("GEN_SUBSECAO_ID"), 2);
  EXPECT_EQ(db.Generator("GEN_FORNECEDORES_ID"), 2);
  EXPECT_EQ(db.Generator("GEN_CONVENIOS_ID"), 0);
}

}  // namespace
}  // namespace sorvan
