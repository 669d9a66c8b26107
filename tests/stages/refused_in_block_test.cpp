// A row the server refuses when its block is sent is told as one sent by
// itself, naming the legacy record it came from: a client ends the stage with
// the server's reason, the file and the record; a product is dropped with the
// server's reason and its record, and the stage goes on. Each stage runs in
// one transaction, its commits held, once with rows one by one and once in
// blocks: what the operator is told is the same.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "support/legacy_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/transaction_modes.h"

namespace sorvan::stages {
namespace {

using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// The drops with their reasons, and the failure that ended the stage.
struct Told : StageProgress {
  void RecordsToWalk(int32_t) override {}
  void RecordDone() override {}
  void ProductDropped(const std::string& code, const std::string& reason, uint32_t) override {
    dropped.push_back(code + ": " + reason);
  }
  void StockZeroed(const std::string&, const std::string&) override {}
  void ValueLeftOut(std::string_view, std::string_view, std::string_view, std::string_view) override {}

  std::vector<std::string> dropped;
  std::string failure;
};

std::string Code(int n) { return "P" + std::string(n < 10 ? "00" : "0") + std::to_string(n); }

// 40 records each; the 17th is the one the server refuses.
sorvan::testing::LegacyFolder Store() {
  sorvan::testing::LegacyFolder f;
  for (int i = 1; i <= 40; ++i) {
    f.clientes.push_back({{"NOMCLIE1", i == 17 ? "RECUSE" : "CLIENTE " + std::to_string(i)}});
    f.produtos.push_back({{"CODMAT03", Code(i)}, {"GRUMAT03", "1"}});
  }
  return f;
}

const Stage& StageNamed(std::string_view name) {
  for (const Stage& stage : StageTable()) {
    if (stage.name == name) return stage;
  }
  throw std::logic_error("no stage " + std::string(name));
}

Told RunStage(const TestDatabase& db, const std::filesystem::path& folder, const Stage& stage,
              target::RowGrouping grouping) {
  db.Execute({"DELETE FROM " + std::string(stage.Table())});
  ImportComponents c;
  const target::CommitsHeld held(c.IB_Torvale.DefaultTransaction());
  sorvan::testing::ConnectTo(c.IB_Torvale, db);
  for (legacy::LegacyTable* t : LegacyTablesOf(c)) {
    t->SetDatabaseName(folder.string());
    t->Open();
  }
  const target::ServerWriter::Grouping rows(c.ServerRows, grouping);
  Told told;
  c.ServerRows.SetRowSource(RowSourceOf(stage, c, told));
  try {
    stage.body(c, told);
    c.ServerRows.Flush();
  } catch (const std::exception& e) {
    c.ServerRows.Discard();
    told.failure = e.what();
  }
  return told;
}

TEST(RefusedInBlockTest, ARowRefusedInABlockIsToldWithItsRecordAsOneSentByItself) {
  TempDir dir;
  Store().WriteTo(dir.path());
  TestDatabase db("refused_in_block");
  db.Execute({"ALTER TABLE CLIENTES ADD CONSTRAINT CK_CLIENTE_RECUSADO CHECK (NOME <> 'RECUSE')",
              "ALTER TABLE PRODUTOS ADD CONSTRAINT CK_PRODUTO_RECUSADO CHECK (CODIGO <> 'P017')"});
  for (const char* name : {"clientes", "produtos"}) {
    SCOPED_TRACE(name);
    const Stage& stage = StageNamed(name);
    const Told one_by_one = RunStage(db, dir.path(), stage, target::RowGrouping::kOneByOne);
    const Told blocks = RunStage(db, dir.path(), stage, target::RowGrouping::kBlocks);
    EXPECT_EQ(blocks.failure, one_by_one.failure);
    EXPECT_EQ(blocks.dropped, one_by_one.dropped);
    if (stage.target == &target::kDestProdutos) {
      EXPECT_EQ(one_by_one.failure, "");
      ASSERT_EQ(one_by_one.dropped.size(), 1u);
      EXPECT_EQ(one_by_one.dropped[0].rfind("P017: ", 0), 0u) << one_by_one.dropped[0];
      EXPECT_NE(one_by_one.dropped[0].find("CK_PRODUTO_RECUSADO"), std::string::npos) << one_by_one.dropped[0];
      EXPECT_EQ(one_by_one.dropped[0].substr(one_by_one.dropped[0].size() - 14), " (registro 17)");
    } else {
      EXPECT_TRUE(one_by_one.dropped.empty());
      EXPECT_NE(one_by_one.failure.find("CK_CLIENTE_RECUSADO"), std::string::npos) << one_by_one.failure;
      const std::string last_line = one_by_one.failure.substr(one_by_one.failure.rfind('\n') + 1);
      EXPECT_EQ(last_line.rfind("Arquivo ", 0), 0u) << last_line;
      EXPECT_NE(last_line.find("CLIEN01I"), std::string::npos) << last_line;
      EXPECT_EQ(last_line.substr(last_line.size() - 14), ", registro 17.") << last_line;
    }
  }
}

}  // namespace
}  // namespace sorvan::stages
