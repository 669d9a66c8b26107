// A store folder named "São Paulo" is ordinary: the database path reaches
// the client as UTF-8, through the server and through the embedded engine.
#include <gtest/gtest.h>

#include "app/import_run.h"
#include "core/paths.h"
#include "support/legacy_folder.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::RecordingView;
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
    RecordingView view((legacy.path() / "legado").string());
    {
      ImportRun run(view);
      EXPECT_EQ(run.Execute(view.Press(s)), RunOutcome::kSuccess) << (view.log.empty() ? "" : view.log.back());
    }
    EXPECT_EQ(db.Count("CLIENTES"), 3);
  }
}

}  // namespace
}  // namespace sorvan
