// The way back: every run that empties the replaced tables first keeps a
// copy of what they hold, and putting that copy back (--desfazer) leaves the
// seven tables and the five generators exactly as they were, on a store
// richer than the sample (columns of every type the store added, NULLs,
// blobs, accented text, generators ahead of the keys). A copy that cannot be
// written stops the run before the purge; a copy cut short, altered, of
// another database, or older than a later one is refused with nothing
// changed; a sale made since that refers to an imported row refuses the
// undo.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/import_run.h"
#include "core/paths.h"
#include "support/old_store.h"
#include "support/one_run.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/store_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::kImportModes;
using sorvan::testing::OneRun;
using sorvan::testing::RecordingView;
using sorvan::testing::RunIn;
using sorvan::testing::RunMode;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::StoreFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

const std::vector<std::string> kReplaced = {
    "CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "FORNECEDORES", "CONVENIOS", "DESCONTOCONVENIOSUBSECAO"};

// The store's own columns, of every type, and rows the import replaces:
// NULLs, a blob longer than one piece of the copy, text in three character
// sets with characters Latin-1 lacks, a double no decimal writes exactly.
void MakeRich(const TestDatabase& db) {
  db.Execute({
      "ALTER TABLE CLIENTES ADD X_SMALL SMALLINT, ADD X_INT INTEGER, ADD X_BIG BIGINT, ADD X_NUM NUMERIC(18,4), "
      "ADD X_DEC DECIMAL(9,2), ADD X_DBL DOUBLE PRECISION, ADD X_FLT FLOAT, ADD X_DATE DATE, ADD X_TIME TIME, "
      "ADD X_TS TIMESTAMP, ADD X_BOOL BOOLEAN, ADD X_CHAR CHAR(10), ADD X_WIN VARCHAR(40) CHARACTER SET WIN1252, "
      "ADD X_UTF VARCHAR(40) CHARACTER SET UTF8, ADD X_NONE VARCHAR(20) CHARACTER SET NONE, "
      "ADD X_OCT CHAR(4) CHARACTER SET OCTETS, ADD X_NOTA BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
      "ADD X_BIN BLOB SUB_TYPE BINARY, ADD X_CALC COMPUTED BY (X_INT * 2)",
      "ALTER TABLE PRODUTOS ADD X_OBS BLOB SUB_TYPE TEXT, ADD X_PESO DOUBLE PRECISION",
  });
  // A note of about 50 KB, longer than a statement's literal may be: given
  // in pieces.
  std::string piece;
  for (int i = 0; i < 400; ++i) piece += "ação nº " + std::to_string(i) + " ✓ ''aspas'' ";
  db.Execute({
      "INSERT INTO CLIENTES (CODIGO, NOME, X_SMALL, X_INT, X_BIG, X_NUM, X_DEC, X_DBL, X_FLT, X_DATE, X_TIME, "
      "X_TS, X_BOOL, X_CHAR, X_WIN, X_UTF, X_NONE, X_OCT, X_NOTA, X_BIN) VALUES (900, 'JOSÉ D''ÁVILA', -32768, "
      "2147483647, -9223372036854775808, -12345678901234.5678, 0.05, 0.1, 3.4e38, DATE '1899-12-31', "
      "TIME '23:59:59.9999', TIMESTAMP '2024-02-29 12:34:56.7891', TRUE, 'ab', _WIN1252 'preço € ok', "
      "_UTF8 'ç ✓ 日本', x'00FF41', x'00010203', '" +
          piece + "', x'000102FF')",
      "INSERT INTO CLIENTES (CODIGO, NOME, X_DBL, X_UTF, X_NOTA) VALUES (901, 'LINHA\nDUPLA', -2.5e-300, '', '')",
      // SQRT(2) * 1E-300: no decimal literal the server reads gives it back.
      "INSERT INTO CLIENTES (CODIGO, NOME, X_DBL) VALUES (902, NULL, SQRT(2e0) * 1e-150 * 1e-150)",
      "INSERT INTO PRODUTOS (CODIGO, PRODUTO, X_OBS, X_PESO) VALUES ('OLD', 'ÁGUA', 'observação', 1.0e0 / 3)",
      "INSERT INTO SECAO (CODIGO) VALUES (9)",
      "INSERT INTO SUBSECAO (CODIGO, SECAO) VALUES (9, 9)",
      "INSERT INTO CONVENIOS (CODIGO) VALUES (9)",
      "INSERT INTO FORNECEDORES (CODIGO) VALUES (9)",
      "INSERT INTO DESCONTOCONVENIOSUBSECAO (CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO) VALUES (9, 9, 0, 5)",
      "SET GENERATOR GEN_CLIENTES_ID TO 5000",
      "SET GENERATOR GEN_SECAO_ID TO 77",
      "SET GENERATOR GEN_FORNECEDORES_ID TO 123456789012",
  });
  for (int i = 0; i < 5; ++i) db.Execute({"UPDATE CLIENTES SET X_NOTA = X_NOTA || '" + piece + "' WHERE CODIGO = 900"});
}

// Puts `copy` back through a window of its own, as --desfazer does.
OneRun Undo(const Settings& settings, const std::string& copy, bool older = false, bool dry_run = false) {
  RecordingView view("");
  RunInputs inputs = view.Press(settings, dry_run);
  inputs.restore_copy = copy;
  inputs.restore_older = older;
  return sorvan::testing::RunInputsThrough(view, inputs);
}

std::string FileText(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(PathFromUtf8(path), std::ios::binary | std::ios::trunc) << text;
}

class StoreCopyTest : public ::testing::TestWithParam<RunMode> {};

TEST_P(StoreCopyTest, UndoPutsTheRichStoreBackExactly) {
  TestDatabase db(std::string("copy_undo_rich_") + (GetParam().single ? "single" : "per_row"));
  MakeRich(db);
  const auto before = db.ExactDump(kReplaced);
  StoreFolder folder(SmallStore());
  const OneRun imported = RunIn(GetParam(), SettingsFor(db), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const CopyReport copy = imported.report.copy;
  ASSERT_TRUE(copy.written);
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(copy.file)));
  EXPECT_EQ(copy.rows, 9);
  // The double no literal writes exactly, as an integer times a power of two.
  const std::string text = FileText(copy.file);
  const size_t row_902 = text.find("VALUES (902, ");
  ASSERT_NE(row_902, std::string::npos);
  EXPECT_NE(text.substr(row_902, text.find('\n', row_902) - row_902).find(" AS DOUBLE PRECISION) * POWER(2E0, -"),
            std::string::npos)
      << text.substr(row_902, 400);
  EXPECT_NE(imported.text.find(copy.file), std::string::npos) << imported.text;
  EXPECT_NE(imported.text.find("--desfazer"), std::string::npos) << imported.text;
  ASSERT_NE(db.ExactDump(kReplaced), before);

  const OneRun undone = Undo(SettingsFor(db), copy.file);
  ASSERT_EQ(undone.outcome, RunOutcome::kSuccess) << undone.text;
  EXPECT_EQ(db.ExactDump(kReplaced), before);
  // The undo kept a copy of its own: what the import had written.
  EXPECT_TRUE(undone.report.copy.written);
  EXPECT_NE(undone.report.copy.file, copy.file);
  EXPECT_EQ(undone.report.restored_from, copy.file);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreCopyTest, ::testing::ValuesIn(kImportModes),
                         [](const auto& info) { return std::string(info.param.single ? "AllOrNothing" : "PerRow"); });

TEST(StoreCopy, TheCopyRunByIsqlGivesTheSameStore) {
  TestDatabase db("copy_isql");
  MakeRich(db);
  const auto before = db.ExactDump(kReplaced);
  StoreFolder folder(SmallStore());
  const OneRun imported = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const std::string command = "isql-fb -ch UTF8 -b -q -i '" + imported.report.copy.file + "' -user " + db.Login().user +
                              " '" + db.Dsn() + "' > /dev/null 2>&1";
  // The password goes through the environment, as the manual tells.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(db.ExactDump(kReplaced), before);
}

// Rows referring to rows of their own table (a product to a later product)
// and two tables referring to each other (a section to its main
// sub-section): the copy writes their references after every row, and both
// the undo and isql give the store back exactly.
TEST(StoreCopy, RowsReferringToOtherRowsComeBackByUndoAndByIsql) {
  TestDatabase db("copy_links");
  db.Execute({"ALTER TABLE PRODUTOS ADD CODIGO_PAI VARCHAR(13)", "ALTER TABLE SECAO ADD PRINCIPAL INTEGER"});
  db.Execute(
      {"ALTER TABLE PRODUTOS ADD CONSTRAINT FK_PRODUTO_PAI FOREIGN KEY (CODIGO_PAI) REFERENCES PRODUTOS (CODIGO)",
       "ALTER TABLE SUBSECAO ADD CONSTRAINT FK_SUB_SECAO FOREIGN KEY (SECAO) REFERENCES SECAO (CODIGO)",
       "ALTER TABLE SECAO ADD CONSTRAINT FK_SECAO_PRINCIPAL FOREIGN KEY (PRINCIPAL) REFERENCES SUBSECAO (CODIGO)"});
  db.Execute({"INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('A1', 'FILHO')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('A2', 'PAI')",
              "INSERT INTO PRODUTOS (CODIGO, PRODUTO) VALUES ('A3', 'SOLTO')",
              "UPDATE PRODUTOS SET CODIGO_PAI = 'A2' WHERE CODIGO = 'A1'",
              "UPDATE PRODUTOS SET CODIGO_PAI = 'A1' WHERE CODIGO = 'A2'",
              "INSERT INTO SECAO (CODIGO, SECAO) VALUES (9, 'ANTIGA')",
              "INSERT INTO SUBSECAO (CODIGO, NOME, SECAO) VALUES (90, 'ANTIGA', 9)",
              "UPDATE SECAO SET PRINCIPAL = 90 WHERE CODIGO = 9", "SET GENERATOR GEN_SECAO_ID TO 77"});
  const auto before = db.ExactDump(kReplaced);
  StoreFolder folder(SmallStore());

  const OneRun imported = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const std::string copy = FileText(imported.report.copy.file);
  EXPECT_NE(copy.find("\nUPDATE \"PRODUTOS\" SET \"CODIGO_PAI\" = 'A2' WHERE \"CODIGO\" = 'A1';\n"), std::string::npos)
      << copy;
  ASSERT_NE(db.ExactDump(kReplaced), before);
  const OneRun undone = Undo(SettingsFor(db), imported.report.copy.file);
  ASSERT_EQ(undone.outcome, RunOutcome::kSuccess) << undone.text;
  EXPECT_EQ(db.ExactDump(kReplaced), before);

  const OneRun again = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(again.outcome, RunOutcome::kSuccess) << again.text;
  ASSERT_NE(db.ExactDump(kReplaced), before);
  const std::string command = "isql-fb -ch UTF8 -b -q -i '" + again.report.copy.file + "' -user " + db.Login().user +
                              " '" + db.Dsn() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(db.ExactDump(kReplaced), before);
}

TEST(StoreCopy, ASaleReferringToAnImportedRowRefusesTheUndoWithNothingChanged) {
  TestDatabase db("copy_sale_since");
  db.Execute(
      {"CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, CONSTRAINT FK_VENDAS_CLIENTE "
       "FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO))"});
  sorvan::testing::FillWithOldRows(db);
  StoreFolder folder(SmallStore());
  const OneRun imported = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const std::string client = *db.Rows("SELECT MIN(CODIGO) FROM CLIENTES").at(0).at(0);
  db.Execute({"INSERT INTO VENDAS (ID, CLIENTE) VALUES (1, " + client + ")"});
  const auto after_import = db.Snapshot();

  const OneRun undone = Undo(SettingsFor(db), imported.report.copy.file);
  EXPECT_EQ(undone.outcome, RunOutcome::kFailed);
  EXPECT_NE(undone.text.find("VENDAS"), std::string::npos) << undone.text;
  EXPECT_NE(undone.text.find("FK_VENDAS_CLIENTE"), std::string::npos) << undone.text;
  EXPECT_NE(undone.text.find(kNothingChangedText), std::string::npos) << undone.text;
  EXPECT_EQ(db.Snapshot(), after_import);
}

// A copy spoiled on its way back: how, and the words that say so.
struct Spoiled {
  const char* name;
  std::string (*spoil)(const std::string& text);
  const char* said;
};
const Spoiled kSpoiled[] = {
    {"cut in half", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "incompleto"},
    {"last line lost", [](const std::string& t) { return t.substr(0, t.rfind("-- sha256")); }, "incompleto"},
    {"one value altered",
     [](const std::string& t) {
       std::string s = t;
       s[s.find("ANTIGO")] = 'X';
       return s;
     },
     "alterado"},
    {"not a copy", [](const std::string&) { return std::string("SELECT 1 FROM RDB$DATABASE;\n"); }, "não é uma cópia"},
};

TEST(StoreCopy, ASpoiledCopyIsRefusedWithNothingChanged) {
  TestDatabase db("copy_spoiled");
  sorvan::testing::FillWithOldRows(db);
  StoreFolder folder(SmallStore());
  const OneRun imported = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const std::string whole = FileText(imported.report.copy.file);
  const auto after_import = db.Snapshot();
  TempDir dir;
  for (const Spoiled& s : kSpoiled) {
    SCOPED_TRACE(s.name);
    const std::string spoiled = PathToUtf8(dir.path() / "copia.sql");
    WriteText(spoiled, s.spoil(whole));
    const OneRun undone = Undo(SettingsFor(db), spoiled);
    EXPECT_EQ(undone.outcome, RunOutcome::kFailed);
    EXPECT_NE(undone.text.find(s.said), std::string::npos) << undone.text;
    EXPECT_NE(undone.text.find(spoiled), std::string::npos) << undone.text;
    EXPECT_EQ(db.Snapshot(), after_import);
  }
}

TEST(StoreCopy, ACopyOfAnotherDatabaseIsRefused) {
  TestDatabase one("copy_store_one"), other("copy_store_other");
  sorvan::testing::FillWithOldRows(one);
  StoreFolder folder(SmallStore());
  const OneRun imported = RunIn(kImportModes[0], SettingsFor(one), folder.path());
  ASSERT_EQ(imported.outcome, RunOutcome::kSuccess) << imported.text;
  const auto untouched = other.Snapshot();
  const OneRun undone = Undo(SettingsFor(other), imported.report.copy.file);
  EXPECT_EQ(undone.outcome, RunOutcome::kFailed);
  EXPECT_NE(undone.text.find("outro banco de dados"), std::string::npos) << undone.text;
  EXPECT_EQ(other.Snapshot(), untouched);
}

TEST(StoreCopy, AnOlderCopyIsRefusedUnlessAskedThenToldWhatItReplaces) {
  TestDatabase db("copy_older");
  sorvan::testing::FillWithOldRows(db);
  const auto first_state = db.ExactDump(kReplaced);
  StoreFolder folder(SmallStore());
  const OneRun first = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(first.outcome, RunOutcome::kSuccess) << first.text;
  // Copies are named by the second they start in.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const OneRun second = RunIn(kImportModes[0], SettingsFor(db), folder.path());
  ASSERT_EQ(second.outcome, RunOutcome::kSuccess) << second.text;
  const auto second_state = db.Snapshot();

  const OneRun refused = Undo(SettingsFor(db), first.report.copy.file);
  EXPECT_EQ(refused.outcome, RunOutcome::kFailed);
  EXPECT_NE(refused.text.find(second.report.copy.file), std::string::npos) << refused.text;
  EXPECT_NE(refused.text.find("--restaurar-copia-antiga"), std::string::npos) << refused.text;
  EXPECT_EQ(db.Snapshot(), second_state);

  const OneRun asked = Undo(SettingsFor(db), first.report.copy.file, true);
  ASSERT_EQ(asked.outcome, RunOutcome::kSuccess) << asked.text;
  EXPECT_NE(asked.text.find(second.report.copy.file), std::string::npos) << asked.text;
  EXPECT_EQ(db.ExactDump(kReplaced), first_state);
}

TEST(StoreCopy, TheDryRunSaysWhereTheCopyWouldGoAndHowBigWithoutWritingIt) {
  TestDatabase db("copy_dry_run");
  sorvan::testing::FillWithOldRows(db);
  StoreFolder folder(SmallStore());
  const OneRun checked = RunIn({"dry run", false, true}, SettingsFor(db), folder.path());
  ASSERT_EQ(checked.outcome, RunOutcome::kVerified) << checked.text;
  const CopyReport& copy = checked.report.copy;
  EXPECT_FALSE(copy.written);
  EXPECT_GT(copy.bytes, 500);
  EXPECT_EQ(copy.rows, 7);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(copy.file)));
  EXPECT_NE(ReportText(checked.report).find("seria gravada em " + copy.file), std::string::npos);
}

TEST(StoreCopy, ACopyThatCannotBeWrittenStopsTheRunBeforeThePurgeNamingTheFile) {
  TestDatabase db("copy_not_written");
  sorvan::testing::FillWithOldRows(db);
  const auto before = db.Snapshot();
  TempDir dir;
  std::ofstream(dir.path() / "arquivo") << "x";
  Settings settings = SettingsFor(db);
  // A folder that cannot be made: its parent is a file.
  settings.copy_folder = PathToUtf8(dir.path() / "arquivo" / "copias");
  StoreFolder folder(SmallStore());
  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    const OneRun run = RunIn(mode, settings, folder.path());
    EXPECT_EQ(run.outcome, RunOutcome::kFailed);
    EXPECT_FALSE(run.PurgeBegan());
    EXPECT_NE(run.text.find(settings.copy_folder), std::string::npos) << run.text;
    EXPECT_NE(run.text.find(kNothingChangedText), std::string::npos) << run.text;
    EXPECT_EQ(db.Snapshot(), before);
  }
}

}  // namespace
}  // namespace sorvan
