// A store folder named "São Paulo" is ordinary: the database path reaches
// the client as UTF-8, through the server and through the embedded engine.
#include <gtest/gtest.h>

#include "app/import_run.h"
#include "core/paths.h"
#include "support/legacy_folder.h"
#include "support/one_run.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::OneRun;
using sorvan::testing::RunOnce;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

TEST(AccentedPathsTest, DatabaseInAnAccentedFolderImportsThroughServerAndEmbeddedEngine) {
  namespace fs = std::filesystem;
  const fs::path folder = sorvan::testing::TestDatabaseFolder() / PathFromUtf8("lojas/São João/Ação");
  fs::create_directories(folder);
  for (fs::path p = folder; p != sorvan::testing::TestDatabaseFolder(); p = p.parent_path()) {
    fs::permissions(p, fs::perms::all);  // the server's own user creates the file
  }
  TestDatabase db("lojas/São João/Ação/TORVALE");
  TempDir legacy;
  sorvan::testing::DemoLegacyFolder().WriteTo(legacy.path() / "legado");

  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded engine" : "server");
    Settings s = sorvan::testing::SettingsFor(db);
    if (embedded) s.server.clear();
    s.database = PathToUtf8(db.Path());
    const OneRun ran = RunOnce(s, legacy.path() / "legado");
    EXPECT_EQ(ran.outcome, RunOutcome::kSuccess) << (ran.log.empty() ? "" : ran.log.back());
    EXPECT_EQ(db.Count("CLIENTES"), 3);
  }
}

}  // namespace
}  // namespace sorvan
