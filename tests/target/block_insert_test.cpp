// Rows in blocks against rows one by one: the same rows posted through a
// dataset with each row committed at once and with one transaction (rows
// held back and sent in blocks, a refused block again in halves) land the same, row for row, with the same
// refusals told for the same records; the executions counted show the
// blocks were sent.
#include "target/block_insert.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>

#include "support/test_database.h"
#include "target/catalog_query.h"
#include "target/dataset.h"
#include "target/server_writer.h"
#include "target/transaction_modes.h"

namespace sorvan::target {
namespace {

using sorvan::testing::Row;
using sorvan::testing::TestDatabase;

// FORA is never set: its DEFAULT must not apply. A CHECK refuses one code.
constexpr std::string_view kItensColumns[] = {"CODIGO", "NOME", "PRECO", "FORA"};
constexpr std::string_view kItensSet[] = {"CODIGO", "NOME", "PRECO"};
const DatasetDefinition kItens{"ITENS", kItensColumns, {}, kItensSet};
// Rows of about 16 KB: only three fit in a block's message.
constexpr std::string_view kLargosColumns[] = {"CODIGO", "A", "B"};
const DatasetDefinition kLargos{"LARGOS", kLargosColumns, {}, kLargosColumns};

constexpr size_t kBlock = 4;

struct Item {
  std::string codigo;
  std::optional<std::string> nome;
  std::optional<Currency> preco;
};

struct Case {
  const char* name;
  const DatasetDefinition* table;
  std::vector<Item> rows;  // for LARGOS: the codes, A and B filled wide
  int64_t block_executions;
  // Records (from 1) the checks expect the server to refuse.
  std::vector<uint32_t> expected_refused = {};
};

struct Result {
  std::vector<Row> stored;
  std::vector<std::string> refused;  // key, record and reason
  int64_t rows = 0, executions = 0;
};

class BlockInsertTest : public ::testing::Test {
 protected:
  BlockInsertTest()
      : db_("block_insert",
            {"CREATE TABLE ITENS (CODIGO VARCHAR(13) NOT NULL PRIMARY KEY, NOME VARCHAR(10), PRECO NUMERIC(15,2), "
             "FORA VARCHAR(5) DEFAULT 'PADR', CONSTRAINT CK_ITENS_RECUSA CHECK (CODIGO <> 'RECUSE'))",
             "CREATE TABLE LARGOS (CODIGO INTEGER NOT NULL PRIMARY KEY, A VARCHAR(8000), B VARCHAR(8000))"}) {}

  Result Run(const Case& c, bool one_transaction) {
    db_.Execute({"DELETE FROM ITENS", "DELETE FROM LARGOS"});
    Connection connection;
    // One transaction: its commits held to the end.
    std::optional<CommitsHeld> held;
    if (one_transaction) held.emplace(connection.DefaultTransaction());
    sorvan::testing::ConnectTo(connection, db_);
    ServerWriter writer(connection, kBlock);
    // One transaction: blocks, as the run asks for them there.
    ServerWriter::Grouping grouping(writer, one_transaction ? RowGrouping::kBlocks : RowGrouping::kOneByOne);
    Dataset dataset(writer, *c.table);
    Result result;
    uint32_t record = 0;
    auto refused = [&](const std::string& key, uint32_t at, const std::string& reason) {
      result.refused.push_back(key + " @" + std::to_string(at) + ": " + reason);
    };
    writer.SetRowSource({"ITENS.DBF", [&record] { return record; },
                         [&](const RefusedRow& row) { refused(row.key, row.record, row.reason); },
                         [&c](uint32_t at) {
                           return std::find(c.expected_refused.begin(), c.expected_refused.end(), at) !=
                                  c.expected_refused.end();
                         }});
    dataset.Open();
    for (const Item& item : c.rows) {
      ++record;
      dataset.Append();
      if (c.table == &kLargos) {
        dataset.FieldByName("CODIGO").AsString(item.codigo);
        dataset.FieldByName("A").AsString(std::string(8000, 'a'));
        dataset.FieldByName("B").AsString(item.codigo + std::string(7000, 'b'));
      } else {
        dataset.FieldByName("CODIGO").AsString(item.codigo);
        if (item.nome) dataset.FieldByName("NOME").AsString(*item.nome);
        if (item.preco) dataset.FieldByName("PRECO").AsCurrency(*item.preco);
      }
      try {
        dataset.Post();
      } catch (const std::exception& e) {
        // As the product stage's guard: cancel, settle what was held back, tell.
        dataset.Cancel();
        dataset.SendHeldRows();
        refused(item.codigo, record, e.what());
      }
    }
    writer.Flush();
    connection.DefaultTransaction().Commit();
    result.rows = writer.Rows(c.table->table);
    result.executions = writer.Executions(c.table->table);
    result.stored = db_.Rows(
        c.table == &kLargos
            ? "SELECT CODIGO, CHAR_LENGTH(A), CHAR_LENGTH(B), SUBSTRING(B FROM 1 FOR 3) FROM LARGOS ORDER BY CODIGO"
            : "SELECT CODIGO, NOME, PRECO, FORA FROM ITENS ORDER BY CODIGO");
    return result;
  }

  TestDatabase db_;
};

std::vector<Item> Codes(std::initializer_list<const char*> codes) {
  std::vector<Item> items;
  for (const char* code : codes) items.push_back({code, std::string("N") + code, Currency::FromUnits(2)});
  return items;
}

TEST_F(BlockInsertTest, BlocksLandRowForRowAsRowsOneByOne) {
  const Case cases[] = {
      // The block fails whole and is sent again in halves: A B as one, then
      // RECUSE and D alone; E alone at the end.
      {"a refused row in the middle of a block", &kItens, Codes({"A", "B", "RECUSE", "D", "E"}), 6},
      {"a repeated key in a block: the first stays", &kItens, Codes({"A", "B", "A", "C"}), 5},
      // A row the checks expect refused goes alone: A B, then A (refused),
      // then C; no block is undone and sent again.
      {"a repeated key the checks expected", &kItens, Codes({"A", "B", "A", "C"}), 3, {3}},
      {"a row expected refused that the server takes", &kItens, Codes({"A", "B", "C", "D", "E"}), 3, {3}},
      {"a block boundary on the last row", &kItens, Codes({"A", "B", "C", "D", "E", "F", "G", "H"}), 2},
      {"a block of one", &kItens, Codes({"A"}), 1},
      {"a last block of one", &kItens, Codes({"A", "B", "C", "D", "E"}), 2},
      {"a text cut, a NULL, and a column left to its DEFAULT",
       &kItens,
       {{"A", "NOME LONGO DEMAIS", Currency::FromScaled(123456)},
        {"B", std::nullopt, std::nullopt},
        {"C", "", Currency()}},
       1},
      {"an empty table", &kItens, {}, 0},
      {"a wide table, three rows a block", &kLargos, Codes({"1", "2", "3", "4", "5", "6", "7"}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result one_by_one = Run(c, false);
    const Result blocks = Run(c, true);
    EXPECT_EQ(blocks.stored, one_by_one.stored);
    EXPECT_EQ(blocks.refused, one_by_one.refused);
    EXPECT_EQ(blocks.rows, one_by_one.rows);
    EXPECT_EQ(static_cast<size_t>(one_by_one.rows + one_by_one.refused.size()), c.rows.size());
    EXPECT_EQ(one_by_one.executions, static_cast<int64_t>(c.rows.size()));
    EXPECT_EQ(blocks.executions, c.block_executions);
  }
  // What the cases above stored, seen once.
  const Result cut = Run(Case{"", &kItens, {{"A", "NOME LONGO DEMAIS", std::nullopt}}, 1}, true);
  ASSERT_EQ(cut.stored.size(), 1u);
  EXPECT_EQ(cut.stored[0], (Row{"A", "NOME LONGO", std::nullopt, std::nullopt}));
  const Result refused = Run(Case{"", &kItens, Codes({"A", "RECUSE"}), 1}, true);
  ASSERT_EQ(refused.refused.size(), 1u);
  EXPECT_NE(refused.refused[0].find("RECUSE @2: "), std::string::npos);
  EXPECT_NE(refused.refused[0].find("CK_ITENS_RECUSA"), std::string::npos);
}

// Told to write rows one by one, the writer sends each row as it is posted
// even while the transaction holds its commits: nothing waits for a block,
// and a refusal reaches the caller of Post, never the row source.
TEST_F(BlockInsertTest, OneByOneNeverHoldsARowBackEvenWhileCommitsAreHeld) {
  Connection connection;
  const CommitsHeld held(connection.DefaultTransaction());
  sorvan::testing::ConnectTo(connection, db_);
  ServerWriter writer(connection, kBlock);
  const ServerWriter::Grouping grouping(writer, RowGrouping::kOneByOne);
  bool told_later = false;
  writer.SetRowSource({"ITENS.DBF", [] { return 1u; }, [&](const RefusedRow&) { told_later = true; }});
  Dataset dataset(writer, kItens);
  dataset.Open();
  int sent = 0;
  for (const char* code : {"A", "B", "RECUSE", "D", "E", "F"}) {
    SCOPED_TRACE(code);
    dataset.Append();
    dataset.FieldByName("CODIGO").AsString(code);
    if (std::string(code) == "RECUSE") {
      EXPECT_THROW(dataset.Post(), DatabaseError);
      dataset.Cancel();
      continue;
    }
    dataset.Post();
    ++sent;
    // In the transaction already: its own reading sees the row.
    EXPECT_EQ(ReadRows(connection, "SELECT COUNT(*) FROM ITENS").at(0).at(0), std::to_string(sent));
  }
  writer.Flush();
  EXPECT_FALSE(told_later);
  EXPECT_EQ(writer.Blocks("ITENS"), 0);
  EXPECT_EQ(writer.Executions("ITENS"), 6);
  EXPECT_EQ(writer.Rows("ITENS"), 5);
  EXPECT_EQ(db_.Count("ITENS"), 0) << "the commits are held";
}

}  // namespace
}  // namespace sorvan::target
