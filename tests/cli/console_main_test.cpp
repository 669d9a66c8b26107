/*
 * Runs the importer's console through RunConsole against a real test database and checks the exit
 * code, both output streams, the JSON report and the rows left behind. The codes expected are 0
 * for an import that went through, 1 for one refused or undone, 2 when no connection is made and
 * 64 for a report that cannot be written. Runs inside one test share a folder and a database, so
 * their order matters: later checks count on what the earlier runs left.
 */
#include "cli/console_main.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/run_console.h"
#include "support/shown_without.h"
#include "support/json_reader.h"
#include "support/legacy_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan::cli {
namespace {

using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

using Result = ConsoleResult;

// Reads the whole file in binary, so line endings reach the parser as written. A file that cannot
// be opened gives the parser an empty text.
sorvan::testing::JsonValue ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return sorvan::testing::ParseJson(all.str());
}

// The login is the test server's own and the database path lies in a fresh folder where nothing
// was created, so the missing file is what makes the connection fail.
TEST(ConsoleMainTest, ConnectFailureExitsWith2OnStderr) {
  TempDir dir;
  const auto login = sorvan::testing::TestServerLogin();
  const Result r =
      RunConsole({"--servidor", login.server, "--banco", (dir.path() / "TORVALE.FDB").string(), dir.path().string()},
                 dir.path(), login.password);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.rfind("Falha ao conectar no banco de dados!!!\nI/O error", 0), 0u) << r.err;
}

// Both runs use one database: the first fills it, and the second must fail without touching those
// rows.
TEST(ConsoleMainTest, ImportSucceedsThenABadSupplierFailsWith1) {
  TempDir dir;
  TestDatabase db("console_main");
  auto store = sorvan::testing::DemoLegacyFolder();
  store.WriteTo(dir.path() / "ok");
  const std::vector<std::string> connect = {"--servidor",       db.Login().server, "--banco",
                                            db.Path().string(), "--usuario",       db.Login().user};
  auto args = connect;
  args.push_back((dir.path() / "ok").string());
  Result r = RunConsole(args, dir.path(), db.Login().password);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Importando clientes... 3 registros em "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Importação realizada com sucesso!!!"), std::string::npos);
  // A product with a bad group is left out and told on the error stream, yet the run still ends
  // with 0. A bad supplier, further down, ends it with 1.
  EXPECT_NE(r.err.find("Produto GRUPOERRADO não importado: '1A' is not a valid integer value"), std::string::npos);
  // The report names the database, whose path may hold the password's letters.
  EXPECT_NE(r.out.find("banco " + db.Path().string()), std::string::npos) << r.out;
  const std::string shown = sorvan::testing::ShownWithout(r.out + r.err, db.Path().string());
  EXPECT_EQ(shown.find(db.Login().password), std::string::npos) << shown;

  // Added after the good folder was written, so only the second folder holds this supplier.
  store.fornecedores.push_back({{"CODFORN2", "ABC"}});
  store.WriteTo(dir.path() / "bad");
  args = connect;
  args.push_back((dir.path() / "bad").string());
  r = RunConsole(args, dir.path(), db.Login().password);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("'ABC' is not a valid integer value\nArquivo "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nada foi apagado nem gravado no banco de dados."), std::string::npos) << r.err;
  // Found before the purge: the first run's rows are all still there.
  const int64_t suppliers = static_cast<int64_t>(store.fornecedores.size()) - 1;
  // The store in memory now has one supplier more than the first run imported, hence the count
  // less one.
  EXPECT_EQ(db.Count("FORNECEDORES"), suppliers);
  EXPECT_GT(db.Count("CONVENIOS"), 0);
}

// The report says what landed in the database: nothing when the run was
// refused before the purge or undone whole; and a report file that cannot be
// written is refused before anything is done.
TEST(ConsoleMainTest, ReportSaysWhatLandedAndAnUnwritableReportIsRefusedFirst) {
  TempDir dir;
  TestDatabase db("console_report");
  // The legacy files stay valid; only the server refuses supplier 11, so the failure shows up when
  // that row is written, not when the files are read.
  db.Execute({"ALTER TABLE FORNECEDORES ADD CONSTRAINT CK_SEM_FORNECEDOR_11 CHECK (CODIGO <> 11)"});
  auto store = sorvan::testing::DemoLegacyFolder();
  store.WriteTo(dir.path() / "legado");
  const auto json_file = dir.path() / "relatorio.json";
  // Each run repeats the same connection and folder, so the extra options are the only difference
  // between them. The folder goes last, after the options.
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--servidor", db.Login().server, "--banco", db.Path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back((dir.path() / "legado").string());
    return RunConsole(args, dir.path(), db.Login().password);
  };
  // Taken after the constraint is added and compared once at the end, so that one comparison
  // covers all three runs.
  const auto before = db.Snapshot();

  // The report's parent folder does not exist, so the file cannot be created. The empty output
  // below shows that the run stopped before telling any progress.
  Result r = run({"--relatorio", (dir.path() / "nao-existe" / "r.json").string()});
  EXPECT_EQ(r.code, 64) << r.err;
  EXPECT_NE(r.err.find("não é possível gravar o relatório"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // The dress rehearsal finds the CHECK constraint: refused before the purge.
  r = run({"--relatorio", json_file.string()});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("recusada antes de apagar qualquer dado"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("A gravar"), std::string::npos) << r.out;
  auto json = ReadJson(json_file);
  EXPECT_EQ(json["modo"].text, "importacao");
  // The figures come from the rehearsal, so the first table's 3 rows count as not written and its
  // written count stays 0.
  EXPECT_EQ(json["numeros_de"].text, "ensaio");
  EXPECT_FALSE(json["linhas_gravadas"].boolean);
  EXPECT_EQ(json["tabelas"][0]["linhas"].number, 0);
  EXPECT_EQ(json["tabelas"][0]["linhas_nao_gravadas"].number, 3);

  // All-or-nothing: found while importing, and undone whole.
  r = run({"--transacao-unica", "--relatorio", json_file.string()});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("desfeita por inteiro: nenhuma linha ficou gravada"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Desfeitas"), std::string::npos) << r.out;
  // The second run wrote to the same path, so the report has to be read again.
  json = ReadJson(json_file);
  EXPECT_EQ(json["numeros_de"].text, "importacao");
  EXPECT_FALSE(json["linhas_gravadas"].boolean);
  EXPECT_EQ(json["tabelas"][0]["linhas"].number, 0);
  EXPECT_EQ(json["tabelas"][0]["linhas_nao_gravadas"].number, 3);
  EXPECT_EQ(db.Snapshot(), before);
}

TEST(ConsoleMainTest, SettingsFileReadableByOthersDoesNotLendItsPassword) {
  TempDir dir;
  TestDatabase db("console_settings");
  sorvan::testing::DemoLegacyFolder().WriteTo(dir.path() / "legado");
  const auto ini =
      dir.Write("importacao-sorvan.ini", "[conexao]\nservidor=" + db.Login().server + "\nbanco=" + db.Path().string() +
                                             "\nsenha=" + db.Login().password + "\n");
  // Owner may read and write, group and others may read: mode 644.
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  // No password or connection option is passed here, so the settings file has to supply them all.
  Result r = RunConsole({(dir.path() / "legado").string()}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(db.Login().password), std::string::npos);

  // Only the permissions change between the two runs, so the success that follows shows that they,
  // not the file's contents, caused the refusal.
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  r = RunConsole({(dir.path() / "legado").string()}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace sorvan::cli
