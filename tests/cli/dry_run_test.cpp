// The console's dry run (--verificar) and its report, against the real
// server: the target must be identical before and after, whatever the run
// finds, and the JSON report must hold what the printed one says.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "cli/run_console.h"
#include "support/json_reader.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan::cli {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::JsonValue;
using sorvan::testing::LegacyFolder;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// The console against the test database, with `extra` options before the folder.
ConsoleResult RunAgainst(const TestDatabase& db, const std::filesystem::path& folder, std::vector<std::string> extra) {
  // The password is left out of the arguments because the console refuses one on its command line;
  // RunConsole hands it over as ISC_PASSWORD instead. The folder goes last, after the extra
  // options, so an option that takes a value must bring it along in `extra`, or it would swallow
  // the folder.
  std::vector<std::string> args = {"--servidor",       db.Login().server, "--banco",
                                   db.Path().string(), "--usuario",       db.Login().user};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(folder.string());
  return RunConsole(args, folder.parent_path(), db.Login().password);
}

// Reads the whole file before parsing. A report that was not written gives an empty text here, so
// the failure shows up in the parsing or in the checks on its fields.
JsonValue ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  return sorvan::testing::ParseJson(all.str());
}

// A DOS-era store: code page 850 without a mark, accents everywhere, a long
// name, an agreement 14 and a product to drop.
LegacyFolder DosStore() {
  LegacyFolder f;
  f.code_page = "IBM850";
  // With no mark to go by, the code page has to be worked out from the accented text itself, which
  // is why nearly every name here carries accents.
  f.mark = 0;
  const char* names[] = {"JOÃO DA CONCEIÇÃO", "ÁGUA É VIDA LTDA", "SÃO JOSÉ DO RIO PRETO", "CORAÇÃO DE JESUS",
                         "ESTÔNCIO ÂNGELO",   "MARIA DAS GRAÇAS", "CONFECÇÕES ÚNICA",      "ANTÔNIO PÃES"};
  for (const char* name : names) f.clientes.push_back({{"NOMCLIE1", name}, {"CIDCLIE1", "POÇOS DE CALDAS"}});
  // This is the ninth client, after the eight names above. The tests count on that position: the
  // cut text is reported at "registro 9".
  f.clientes.push_back({{"NOMCLIE1", "ASSOCIAÇÃO BENEFICENTE DOS AMIGOS DO BAIRRO"}});
  // P2's group 'X' is not an integer, which costs the store that one product and not the run: it
  // is counted under "descartados".
  f.produtos = {{{"CODMAT03", "P1"}, {"DESMAT03", "AÇÚCAR"}, {"GRUMAT03", "1"}},
                {{"CODMAT03", "P2"}, {"GRUMAT03", "X"}}};
  f.grupos = {{{"CODGRU21", "1"}, {"DESGRU21", "MERCEARIA"}}};
  f.fornecedores = {{{"CODFORN2", "1"}, {"FANFORN2", "CAFÉ BOM"}}};
  // Agreement 14 is counted under "ignorados", apart from the dropped records.
  f.convenios = {{{"CODCON23", "7"}, {"DESCON23", "5"}}, {{"CODCON23", "14"}}};
  return f;
}

TEST(DryRunTest, GoodFolderReportsWhatWouldBeDoneAndChangesNothing) {
  TempDir dir;
  TestDatabase db("dry_run_good");
  // This store's CLIENTES.NOME is narrower than the legacy name.
  db.Execute({"ALTER TABLE CLIENTES DROP NOME"});
  // Dropped and added again because Firebird does not let a VARCHAR be shortened in place. This
  // comes before the old rows and the snapshot, so the comparison at the end sees the run's
  // changes and not the setup's.
  db.Execute({"ALTER TABLE CLIENTES ADD NOME VARCHAR(30)"});
  FillWithOldRows(db);
  DosStore().WriteTo(dir.path() / "legado");
  const auto before = db.Snapshot();
  const auto json_file = dir.path() / "relatorio.json";
  const ConsoleResult r = RunAgainst(db, dir.path() / "legado", {"--verificar", "--relatorio", json_file.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(db.Snapshot(), before);

  const std::string& out = r.out;
  EXPECT_NE(out.find("Relatório da verificação (nada foi apagado nem gravado):"), std::string::npos) << out;
  EXPECT_NE(out.find("CLIEN01I.DBF: página de código IBM850 (detectada: "), std::string::npos) << out;
  EXPECT_NE(out.find("    JOÃO DA CONCEIÇÃO\n"), std::string::npos) << out;
  EXPECT_NE(out.find("P2 (registro 2): 'X' is not a valid integer value"), std::string::npos) << out;
  // The store named, with what each table holds now and would hold after.
  EXPECT_NE(out.find("Banco de dados: servidor "), std::string::npos) << out;
  EXPECT_NE(out.find("banco " + db.Path().string() + " (linha de comando)"), std::string::npos) << out;
  // One old row is there now, and nine legacy clients would replace it: 1 before, 9 after, not 10.
  EXPECT_NE(out.find("  CLIENTES: 1 linha agora, 9 depois da importação\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CLIENTES.NOME: 1 texto; o primeiro em "), std::string::npos) << out;
  // The cut keeps 30 characters, not bytes: "ASSOCIAÇÃO BENEFICENTE DOS " takes 27 of them, which
  // leaves room for "AMI".
  EXPECT_NE(out.find("registro 9: \"ASSOCIAÇÃO BENEFICENTE DOS AMIGOS DO BAIRRO\" -> "
                     "\"ASSOCIAÇÃO BENEFICENTE DOS AMI\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("A importação real grava cada linha no servidor num ensaio desfeito em seguida, antes de "
                     "apagar qualquer dado"),
            std::string::npos)
      << out;
  // These words belong to the closing line of a real import, so a dry run must not print them.
  EXPECT_EQ(out.find("sucesso!!!"), std::string::npos) << out;

  // The JSON holds the printed figures, table by table.
  const JsonValue json = ReadJson(json_file);
  EXPECT_EQ(json["modo"].text, "verificacao");
  EXPECT_EQ(json["resultado"].text, "sucesso");
  EXPECT_EQ(json["falha"].kind, JsonValue::kNull);
  // An assertion that stops the test, since the fixed indexes further down, up to 5, need all six
  // tables.
  ASSERT_EQ(json["tabelas"].items.size(), 6u);
  for (const JsonValue& t : json["tabelas"].items) {
    // The space after the name picks the row of figures: a line such as "  CLIENTES: 1 linha
    // agora" has a colon there and does not match.
    const size_t at = out.find("\n  " + t["tabela"].text + " ");
    ASSERT_NE(at, std::string::npos) << t["tabela"].text;
    // Takes the row without its line breaks: with `at` at 100 and the next break at 150, it copies
    // 49 characters from 101.
    std::istringstream line(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
    std::string name;
    int64_t read = 0, rows = 0, dropped = 0, skipped = 0, cut = 0;
    line >> name >> read >> rows >> dropped >> skipped >> cut;
    EXPECT_EQ(read, t["registros_lidos"].number) << name;
    EXPECT_EQ(rows, t["linhas_nao_gravadas"].number) << name;  // a dry run writes nothing
    EXPECT_EQ(t["linhas"].number, 0) << name;
    EXPECT_EQ(dropped, t["descartados"].number) << name;
    EXPECT_EQ(skipped, t["ignorados"].number) << name;
    // The printed row has one total of cut texts, while the JSON lists them in separate entries,
    // so these are added up before comparing.
    int64_t cuts = 0;
    for (const JsonValue& c : t["textos_cortados"].items) cuts += static_cast<int64_t>(c["quantidade"].number);
    EXPECT_EQ(cut, cuts) << name;
  }
  EXPECT_EQ(json["numeros_de"].text, "verificacao");
  EXPECT_FALSE(json["linhas_gravadas"].boolean);
  EXPECT_EQ(json["tabelas"][0]["linhas_nao_gravadas"].number, 9);
  EXPECT_EQ(json["tabelas"][1]["descartados"].number, 1);
  EXPECT_EQ(json["tabelas"][5]["ignorados"].number, 1);  // agreement 14
  EXPECT_EQ(json["arquivos"][0]["pagina_de_codigo"].text, "IBM850");
  EXPECT_EQ(json["arquivos"][0]["origem"].text, "detectada");
}

TEST(DryRunTest, FailuresExitWith1AndChangeNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> ddl;
    std::function<void(LegacyFolder&)> legacy;
    const char* expected;
  };
  const Case cases[] = {
      {"a bad supplier code",
       {},
       [](LegacyFolder& f) {
         // Unlike a product's bad group, a bad supplier code fails the whole run.
         f.fornecedores.push_back({{"CODFORN2", "1A"}});
       },
       "'1A' is not a valid integer value\nArquivo "},
      {"a NOT NULL column the import never sets",
       {"ALTER TABLE PRODUTOS ADD ATIVO CHAR(1) DEFAULT 'S' NOT NULL", "ALTER TABLE PRODUTOS ALTER ATIVO DROP DEFAULT"},
       nullptr,
       "A coluna PRODUTOS.ATIVO não aceita valor nulo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The distance from the start of the array gives the case's index, hence dry_run_0 and
    // dry_run_1. It needs `c` to be a reference: a copy would not lie inside `cases`.
    TestDatabase db(std::string("dry_run_") + std::to_string(&c - cases));
    FillWithOldRows(db);
    // Order matters: the second case adds its column with a default and then drops the default,
    // leaving a NOT NULL column that nothing fills.
    for (const std::string& statement : c.ddl) db.Execute({statement});
    LegacyFolder f = DosStore();
    // A case without a change to the legacy data holds an empty function, and calling that would
    // throw.
    if (c.legacy) c.legacy(f);
    f.WriteTo(dir.path() / "legado");
    const auto before = db.Snapshot();
    const auto json_file = dir.path() / "relatorio.json";
    const ConsoleResult r = RunAgainst(db, dir.path() / "legado", {"--verificar", "--relatorio", json_file.string()});
    EXPECT_EQ(r.code, 1);
    // Told once: on the error output, not again in the report after it.
    const size_t told = r.err.find(c.expected);
    EXPECT_NE(told, std::string::npos) << r.err;
    // Searches on from just past the first hit. If there was none, told + 1 wraps round to 0 and
    // this search finds nothing either, so the check above is the one that fails.
    EXPECT_EQ(r.err.find(c.expected, told + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(c.expected), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("A importação falharia"), std::string::npos) << r.out;
    EXPECT_EQ(db.Snapshot(), before);
    const JsonValue json = ReadJson(json_file);
    EXPECT_EQ(json["resultado"].text, "falha");
    EXPECT_NE(json["falha"].text.find(c.expected), std::string::npos) << json["falha"].text;
  }
}

TEST(DryRunTest, CodePageOptionIsCheckedAndWinsOverDetection) {
  TempDir dir;
  TestDatabase db("dry_run_code_page");
  DosStore().WriteTo(dir.path() / "legado");
  ConsoleResult r = RunAgainst(db, dir.path() / "legado", {"--verificar", "--pagina-de-codigo", "utf16"});
  // A bad option value is a usage error, 64, unlike the 1 of a run that fails on its data.
  EXPECT_EQ(r.code, 64);
  EXPECT_NE(r.err.find("página de código desconhecida: utf16"), std::string::npos) << r.err;
  r = RunAgainst(db, dir.path() / "legado", {"--verificar", "--pagina-de-codigo", "1252"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The same files are detected as IBM850 when no option is given; here the origin shown must be
  // the setting, not the detection.
  EXPECT_NE(r.out.find("CLIEN01I.DBF: página de código CP1252 (configuração)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace sorvan::cli
