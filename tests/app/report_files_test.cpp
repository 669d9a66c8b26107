// The report written whole: every dropped product and zeroed stock with its
// record, in the text and in the JSON; dated names that never overwrite an
// earlier report; the next folder when one cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/report_files.h"
#include "support/temp_dir.h"

namespace sorvan {
namespace {

using sorvan::testing::TempDir;

// Binary mode keeps the bytes as they were written, so accents and line ends are compared exactly.
// A file that cannot be opened gives an empty string, which makes the searches below fail instead
// of throwing.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A finished import of a store with 25 dropped products and 12 zeroed stocks.
RunReport ManyDrops() {
  RunReport r;
  r.finished = true;
  r.rows_committed = true;
  r.figures_from = FiguresFrom::kImport;
  // In order: the server, the database, where the server's name came from and where the database's
  // came from. The text report prints each origin in parentheses after its value.
  r.store = {"loja", "C:\\Sorvan\\TORVALE.FDB", "arquivo C:\\Sorvan\\importacao-sorvan.ini", "linha de comando"};
  // PRODUTOS holds a single row before the run so that the singular "1 linha antes" is exercised
  // beside the plural "7 linhas antes".
  r.rows_before = {{"CLIENTES", 7}, {"PRODUTOS", 1}};
  TableReport products;
  products.table = "PRODUTOS";
  products.legacy_file = "MATER03I.DBF";
  products.records = 60;
  products.rows = 35;
  // The record is twice the code's number, so P10 sits in record 20 and a report that mixed up the
  // two would not match.
  for (uint32_t i = 1; i <= 25; ++i) {
    products.dropped_products.push_back({"P" + std::to_string(i), "motivo " + std::to_string(i), i * 2});
  }
  // The counts are fields apart from the lists and nothing here derives one from the other: a
  // changed loop bound needs its count changed too.
  products.dropped = 25;
  for (uint32_t i = 1; i <= 12; ++i) products.zeroed_stocks.push_back({"Z" + std::to_string(i), "estoque ilegível", i});
  products.stock_zeroed = 12;
  TableReport clients;
  clients.table = "CLIENTES";
  clients.rows = 9;
  // The clients go first, which leaves the products at index 1, where the test of the long reason
  // reaches for them.
  r.tables = {clients, products};
  return r;
}

TEST(ReportFilesTest, TheFilesListEveryDroppedProductAndZeroedStockWithItsRecord) {
  TempDir dir;
  const ReportFiles files = DatedReportFiles(dir.path(), 0);
  WriteReportFiles(ManyDrops(), files);
  const std::string text = FileText(files.text);
  const std::string json = FileText(files.json);
  for (uint32_t i = 1; i <= 25; ++i) {
    const std::string code = "P" + std::to_string(i);
    // The space and parenthesis after the code keep P1 from being found in the line of P10; in the
    // JSON the closing quote does the same.
    EXPECT_NE(text.find("  " + code + " (registro " + std::to_string(i * 2) + "): motivo "), std::string::npos) << code;
    EXPECT_NE(json.find("{\"codigo\": \"" + code + "\", \"registro\": " + std::to_string(i * 2)), std::string::npos)
        << code;
  }
  EXPECT_NE(text.find("  Z12 (registro 12): estoque ilegível"), std::string::npos) << text;
  // No list length is passed to the writer, so the files must hold all 25 products, well past the
  // ten that the screen shows.
  EXPECT_EQ(text.find("(e mais"), std::string::npos) << "nothing left out";
  // The store, and what each replaced table held before and after.
  EXPECT_NE(text.find("Banco de dados: servidor loja (arquivo C:\\Sorvan\\importacao-sorvan.ini), banco "
                      "C:\\Sorvan\\TORVALE.FDB (linha de comando)\n"),
            std::string::npos)
      << text;
  // One search covers both lines, so it also fixes their order. The figures after the run are the
  // rows of each table's report, 9 and 35.
  EXPECT_NE(text.find("  CLIENTES: 7 linhas antes, 9 depois\n  PRODUTOS: 1 linha antes, 35 depois\n"), std::string::npos)
      << text;
  EXPECT_NE(json.find("\"banco\": {\"servidor\": \"loja\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"tabela\": \"CLIENTES\", \"linhas\": 7}"), std::string::npos) << json;
}

TEST(ReportFilesTest, TheScreenAndTheBoxListFewAndSayHowManyMore) {
  const RunReport r = ManyDrops();
  const std::string screen = ReportText(r, ReportLists::kFirstTen);
  EXPECT_NE(screen.find("  P10 (registro 20)"), std::string::npos);
  EXPECT_EQ(screen.find("  P11 (registro"), std::string::npos);
  // 25 dropped products less the 10 listed leave 15.
  EXPECT_NE(screen.find("  (e mais 15)\n"), std::string::npos) << screen;
  // The limit applies to each list by itself: 25 - 3 leaves 22 products and 12 - 3 leaves 9
  // stocks. The separator goes between lines only, so the text ends without one.
  const std::string box = DroppedText(r, "\n", 3);
  EXPECT_EQ(box,
            "25 produtos não foram importados:\nP1 (registro 2): motivo 1\nP2 (registro 4): motivo 2\n"
            "P3 (registro 6): motivo 3\n(e mais 22)\n12 produtos tiveram o estoque gravado como 0:\n"
            "Z1 (registro 1): estoque ilegível\nZ2 (registro 2): estoque ilegível\nZ3 (registro 3): estoque ilegível\n"
            "(e mais 9)");
}

TEST(ReportFilesTest, ALongReasonIsCutInTheBoxButWholeInTheFile) {
  RunReport r = ManyDrops();
  // The reason is 255 bytes long: 150, then 5 for "ção" in UTF-8, then 100. The accented letters
  // start right where the limit below falls.
  const std::string reason = std::string(150, 'a') + "ção" + std::string(100, 'b');
  r.tables[1].dropped_products[0].reason = reason;
  const std::string box = DroppedText(r, "\n", 1);
  // Takes the one product line: from after the heading's line break up to the first "(e mais",
  // which belongs to the products because they come before the stocks.
  const std::string line = box.substr(box.find('\n') + 1, box.find("\n(e mais") - box.find('\n') - 1);
  EXPECT_EQ(line.substr(line.size() - 3), "...");
  // "P1 (registro 2): " takes 17 bytes, so 170 leaves 150 for the reason and 3 for the dots.
  EXPECT_LE(line.size(), 170u);
  EXPECT_NE(ReportText(r).find(reason), std::string::npos);
}

TEST(ReportFilesTest, DatedNamesNeverOverwriteAnEarlierReport) {
  TempDir dir;
  const ReportFiles first = DatedReportFiles(dir.path(), 1'000'000'000);
  WriteReportFiles(ManyDrops(), first);
  // The same moment is asked for again only after the first report is on disk. Without that write
  // between the two calls there would be no earlier file for the name to avoid.
  const ReportFiles second = DatedReportFiles(dir.path(), 1'000'000'000);
  EXPECT_NE(second.text, first.text);
  EXPECT_EQ(second.text.stem().string(), first.text.stem().string() + "-2");
  // The text and the JSON take the suffix together, so the two files of one report can still be
  // paired by name.
  EXPECT_EQ(second.json.stem(), second.text.stem());
}

TEST(ReportFilesTest, AFolderThatCannotBeWrittenGivesWayToTheNextOrIsNamed) {
  TempDir dir;
  // A folder "inside" a plain file can never be made.
  std::ofstream(dir.path() / "arquivo") << "x";
  const auto blocked = dir.path() / "arquivo" / "relatorios";
  const std::string saved = SaveReport(ManyDrops(), {blocked, dir.path() / "outra"}, 0);
  // A search backwards from position 0 can match only at the start, so this checks how the message
  // begins and leaves its ending free.
  EXPECT_EQ(saved.rfind("Relatório completo: " + (dir.path() / "outra").string(), 0), 0u) << saved;
  // With no folder left to try, the failure comes back as a sentence for the operator and not as
  // an exception.
  const std::string failed = SaveReport(ManyDrops(), {blocked}, 0);
  EXPECT_EQ(failed.rfind("O relatório não pôde ser gravado: não foi possível criar a pasta " + blocked.string(), 0), 0u)
      << failed;
}

}  // namespace
}  // namespace sorvan
