// The store around a run: from the checks to the purge's commit nothing the
// purge could touch may change behind the run's back. A till posting a sale
// (tables referring to the replaced ones) while the run checks or rehearses
// is kept out until the run ends, so no sale is cut by the purge.
#include <gtest/gtest.h>

#include <memory>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/old_store.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/connection.h"
#include "target/query.h"

namespace sorvan {
namespace {

using sorvan::testing::FillWithOldRows;
using sorvan::testing::RecordingView;
using sorvan::testing::SettingsFor;
using sorvan::testing::SmallStore;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// A store's sales, referring to the clients and the products the way a live
// store's do.
const std::vector<std::string> kSalesTables = {
    "CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, CONSTRAINT FK_VENDAS_CLIENTE "
    "FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO) ON DELETE SET NULL)",
    "CREATE TABLE ITENSVENDA (VENDA INTEGER, PRODUTO VARCHAR(13), CONSTRAINT FK_ITENS_PRODUTO "
    "FOREIGN KEY (PRODUTO) REFERENCES PRODUTOS (CODIGO) ON DELETE CASCADE)"};

std::unique_ptr<target::Connection> Attach(const TestDatabase& db) {
  auto c = std::make_unique<target::Connection>();
  c->SetUsername(db.Login().user);
  c->SetPassword(db.Login().password);
  c->SetServer(db.Login().server);
  c->SetPath(db.Path().string());
  c->DefaultTransaction().SetAutoCommit(false);
  c->Connect();
  return c;
}

// A till posts a sale of a product to a client (by default the old ones),
// from its own connection, without waiting: the server's refusal, or empty
// when posted.
std::string PostSale(const TestDatabase& db, int id, int client = 900, const std::string& product = "OLD") {
  try {
    auto till = Attach(db);
    target::Query q(*till);
    q.SetSQL("INSERT INTO VENDAS (ID, CLIENTE) VALUES (" + std::to_string(id) + ", " + std::to_string(client) + ")");
    q.ExecSQL();
    q.SetSQL("INSERT INTO ITENSVENDA (VENDA, PRODUTO) VALUES (" + std::to_string(id) + ", '" + product + "')");
    q.ExecSQL();
    till->DefaultTransaction().Commit();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

struct Mode {
  const char* name;
  bool single;
  bool dry_run;
};
const Mode kModes[] = {{"one commit per row", false, false}, {"all-or-nothing", true, false}, {"dry run", false, true}};

TEST(StoreAroundRunTest, SalePostedDuringTheChecksOrTheRehearsalIsNeverCut) {
  TempDir dir;
  const auto folder = dir.path() / "legado";
  SmallStore().WriteTo(folder);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    TestDatabase db(std::string("around_sale_") + (m.single ? "single" : m.dry_run ? "dry" : "per_row"));
    db.Execute(kSalesTables);
    FillWithOldRows(db);
    std::vector<std::string> refusals;
    RecordingView view(folder.string());
    view.on_caption = [&](const std::string& caption) {
      if (caption == kRehearsalCaption || caption == kDressRehearsalCaption || caption == kPurgeCaption) {
        refusals.push_back(PostSale(db, static_cast<int>(refusals.size()) + 1));
      }
    };
    Settings s = SettingsFor(db);
    s.single_transaction = m.single;
    ImportRun run(view);
    ASSERT_EQ(run.Execute(view.Press(s, m.dry_run)), m.dry_run ? RunOutcome::kVerified : RunOutcome::kSuccess)
        << view.Lines("error ").at(0);
    // The checks, the dress rehearsal (default mode), the purge.
    ASSERT_EQ(refusals.size(), m.dry_run ? 1u : m.single ? 2u : 3u);
    for (const std::string& refusal : refusals) EXPECT_NE(refusal.find("lock conflict"), std::string::npos) << refusal;
    // No sale lost its client or its items.
    EXPECT_EQ(db.Count("VENDAS"), 0);
    EXPECT_EQ(db.Count("ITENSVENDA"), 0);
    EXPECT_EQ(db.Count("CLIENTES"), m.dry_run ? 1 : 3);
    // The till sells again once the run is over.
    EXPECT_EQ(m.dry_run ? PostSale(db, 10) : PostSale(db, 10, 1, "P1"), "");
  }
}

}  // namespace
}  // namespace sorvan
