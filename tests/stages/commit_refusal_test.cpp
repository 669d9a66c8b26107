// A commit the server refuses is never a row's refusal: in the per-row mode
// each product is committed as it is posted, and a rule checked at commit
// (a trigger ON TRANSACTION COMMIT) that refuses one of those commits ends
// the stage there. The product guard does not drop the product, and the row
// whose commit was refused is not in the store.
#include <gtest/gtest.h>

#include "core/failure.h"
#include "legacy/legacy_table.h"
#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/recording_progress.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan::stages {
namespace {

using sorvan::testing::RecordingProgress;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

TEST(CommitRefusalTest, ACommitRefusedAfterAProductIsPostedEndsTheStageAndDropsNoProduct) {
  TempDir dir;
  sorvan::testing::SmallStore().WriteTo(dir.path());
  TestDatabase db("stage_commit_refused");
  db.Execute({"CREATE EXCEPTION E_REGRA 'P3 ainda não pode'"});
  db.Execute(
      {"CREATE TRIGGER T_REGRA ACTIVE ON TRANSACTION COMMIT AS BEGIN "
       "IF (EXISTS (SELECT 1 FROM PRODUTOS WHERE CODIGO = 'P3')) THEN EXCEPTION E_REGRA; END"});
  ImportComponents c;
  sorvan::testing::ConnectTo(c.IB_Torvale, db);
  for (legacy::LegacyTable* t : LegacyTablesOf(c)) {
    t->SetDatabaseName(dir.path().string());
    t->Open();
  }
  RecordingProgress progress;
  try {
    ImportaProdutos(c, progress);
    ADD_FAILURE() << "the refused commit went unnoticed";
  } catch (const CommitRefused& e) {
    EXPECT_NE(std::string(e.what()).find("P3 ainda não pode"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("T_REGRA"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(progress.Lines("dropped").empty());
  // The refused commit left the transaction running, its change not ended.
  EXPECT_TRUE(c.IB_Torvale.DefaultTransaction().Active());
  c.IB_Torvale.Disconnect();  // undoes what was not committed
  const auto rows = db.Rows("SELECT TRIM(CODIGO) FROM PRODUTOS ORDER BY 1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "P1");
  EXPECT_EQ(rows[1][0], "P2");
}

}  // namespace
}  // namespace sorvan::stages
