// Faults a real store meets: the connection lost in the middle of a stage,
// a damaged legacy file, another program holding a lock on a target table.
#include <gtest/gtest.h>

#include <functional>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/one_run.h"
#include "support/other_program.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/tcp_cut_proxy.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "target/query.h"

namespace sorvan {
namespace {

using sorvan::testing::kImportModes;
using sorvan::testing::LegacyFolder;
using sorvan::testing::OneRun;
using sorvan::testing::OtherProgram;
using sorvan::testing::RecordingView;
using sorvan::testing::RunMode;
using sorvan::testing::RunOnce;
using sorvan::testing::RunThrough;
using sorvan::testing::SettingsFor;
using sorvan::testing::TcpCutProxy;
using sorvan::testing::TempDir;
using sorvan::testing::TestDatabase;

// Runs `fault` once the n-th record of the step with `caption` is done.
class FaultingView : public RecordingView {
 public:
  FaultingView(std::string folder, std::string caption, int n, std::function<void()> fault)
      : RecordingView(std::move(folder)), caption_(std::move(caption)), n_(n), fault_(std::move(fault)) {}
  void StepStarted(const std::string& caption) override {
    RecordingView::StepStarted(caption);
    in_stage_ = caption == caption_;
  }
  void RecordDone() override {
    RecordingView::RecordDone();
    if (in_stage_ && ++passes_ == n_) fault_();
  }

 private:
  std::string caption_;
  int n_;
  std::function<void()> fault_;
  bool in_stage_ = false;
  int passes_ = 0;
};

LegacyFolder TenClients() {
  LegacyFolder f;
  for (int i = 0; i < 10; ++i) f.clientes.push_back({{"NOMCLIE1", "CLIENTE " + std::to_string(i)}});
  return f;
}

class FaultsTest : public ::testing::Test {
 protected:
  FaultsTest() : db_("faults_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    db_.Execute(
        {"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')", "INSERT INTO PRODUTOS (CODIGO) VALUES ('OLD')"});
  }
  std::string Folder() const { return (dir_.path() / "legado").string(); }
  // The run's settings; the target's old rows may give way to legacy tables
  // left empty here.
  Settings Direct() const {
    Settings s = SettingsFor(db_);
    s.accept_empty_tables = true;
    return s;
  }
  // The same with the connection going through the proxy, which Cut()
  // closes as a server that stops does.
  Settings ThroughProxy() const {
    Settings s = Direct();
    s.server = proxy_.Server();
    return s;
  }
  void CutConnections() { proxy_.Cut(); }

  TempDir dir_;
  TestDatabase db_;
  TcpCutProxy proxy_{db_.Login().server};
};

TEST_F(FaultsTest, ConnectionLostMidStageKeepsEveryCommittedRowAndNothingHalfWritten) {
  TenClients().WriteTo(Folder());
  // After the fourth client.
  FaultingView view(Folder(), "Importando clientes...", 4, [&] { CutConnections(); });
  const OneRun ran = RunThrough(view, ThroughProxy());
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  ASSERT_EQ(ran.Lines("error").size(), 1u);
  // Told in the operator's words, where it happened, then the client's own.
  EXPECT_NE(ran.error.find("A conexão com o banco de dados caiu durante a etapa \"Importando clientes\" (tabela "
                           "CLIENTES)"),
            std::string::npos)
      << ran.error;
  EXPECT_NE(ran.error.find("connection"), std::string::npos) << ran.error;
  // The way back is told with the failure: the copy kept before the purge.
  ASSERT_TRUE(ran.report.copy.written);
  EXPECT_NE(ran.error.find("Para desfazer esta importação: importacao-sorvan --desfazer \"" + ran.report.copy.file),
            std::string::npos)
      << ran.error;
  EXPECT_TRUE(ran.Lines("message").empty());
  const auto rows = db_.Rows("SELECT CODIGO, NOME FROM CLIENTES ORDER BY CODIGO");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][1], "CLIENTE 3");
  EXPECT_EQ(db_.Count("PRODUTOS"), 0);
}

TEST_F(FaultsTest, ConnectionLostInAllOrNothingModeLeavesTheTargetAsBefore) {
  TenClients().WriteTo(Folder());
  FaultingView view(Folder(), "Importando clientes...", 4, [&] { CutConnections(); });
  Settings s = ThroughProxy();
  s.single_transaction = true;
  EXPECT_EQ(RunThrough(view, s).outcome, RunOutcome::kFailed);
  const auto rows = db_.Rows("SELECT CODIGO, NOME FROM CLIENTES");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "ANTIGO");
  EXPECT_EQ(db_.Count("PRODUTOS"), 1);
}

TEST_F(FaultsTest, ConnectionLostAmongProductsFailsTheRunInsteadOfDroppingEveryProduct) {
  LegacyFolder f;
  for (int i = 0; i < 10; ++i) f.produtos.push_back({{"CODMAT03", "P" + std::to_string(i)}, {"GRUMAT03", "1"}});
  f.WriteTo(Folder());
  FaultingView view(Folder(), "Importando Produtos...", 4, [&] { CutConnections(); });
  const OneRun ran = RunThrough(view, ThroughProxy());
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  // A lost connection is no fault of the record at hand nor of the ones after it.
  EXPECT_TRUE(ran.Lines("dropped").empty()) << ran.Lines("dropped")[0];
  ASSERT_EQ(ran.Lines("error").size(), 1u);
  EXPECT_NE(ran.error.find("caiu durante a etapa \"Importando Produtos\" (tabela PRODUTOS)"), std::string::npos)
      << ran.error;
  EXPECT_NE(ran.error.find("connection"), std::string::npos) << ran.error;
  EXPECT_EQ(db_.Count("PRODUTOS"), 4);
}

TEST_F(FaultsTest, AttachmentEndedByAnAdministratorFailsTheRunWithoutWaitingOnTheServer) {
  // Ending the run's attachment from a monitoring tool: the server refuses
  // its next request, and may leave any request after that unanswered for
  // good. The run must send nothing more, in either mode, and end.
  TenClients().WriteTo(Folder());
  for (const RunMode& mode : kImportModes) {
    SCOPED_TRACE(mode.name);
    FaultingView view(Folder(), "Importando clientes...", 4, [&] {
      db_.Execute({"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"});
    });
    const OneRun ran = RunThrough(view, mode, Direct());
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
    ASSERT_EQ(ran.Lines("error").size(), 1u);
    EXPECT_NE(ran.error.find("shutdown"), std::string::npos) << ran.error;
  }
}

TEST_F(FaultsTest, DamagedLegacyFilesAreRefusedBeforeThePurge) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"truncated mid-record", "FORNE02I.DBF",
       [](const std::filesystem::path& folder) {
         const auto file = folder / "FORNE02I.DBF";
         std::filesystem::resize_file(file, std::filesystem::file_size(file) - 100);
       }},
      {"not a table at all", "GRUPO21I.DBF",
       [](const std::filesystem::path& folder) {
         sorvan::testing::TempDir::WriteFile(folder / "GRUPO21I.DBF", "PK\x03\x04 this is a zip file, not a table");
       }},
  };
  for (const auto& c : cases) {
    LegacyFolder f = TenClients();
    f.fornecedores = {{{"CODFORN2", "1"}}, {{"CODFORN2", "2"}}};
    f.WriteTo(Folder());
    c.damage(Folder());
    const OneRun ran = RunOnce(Direct(), Folder());
    EXPECT_EQ(ran.outcome, RunOutcome::kFailed) << c.name;
    ASSERT_EQ(ran.Lines("error").size(), 1u) << c.name;
    EXPECT_EQ(ran.Lines("caption"), sorvan::testing::kRefusedInTheStoreChecks) << c.name << ": " << ran.error;
    EXPECT_NE(ran.error.find(c.file), std::string::npos) << ran.error;
    EXPECT_EQ(db_.Count("CLIENTES"), 1) << c.name;
  }
}

TEST_F(FaultsTest, LockHeldByAnotherProgramIsFoundBeforeAnythingIsEmptied) {
  TenClients().WriteTo(Folder());
  OtherProgram other(db_);
  target::Query hold(other.connection);
  hold.SetSQL("UPDATE CLIENTES SET NOME = 'EM USO'");
  hold.ExecSQL();  // not committed: the row stays locked

  const OneRun ran = RunOnce(Direct(), Folder());
  EXPECT_EQ(ran.outcome, RunOutcome::kFailed);
  ASSERT_EQ(ran.Lines("error").size(), 1u);
  const std::string error = ran.error;
  // The other program is blamed, never the legacy data; and nothing was tried.
  EXPECT_NE(error.find("Outro programa está gravando nas tabelas que a importação substitui"), std::string::npos)
      << error;
  EXPECT_NE(error.find("lock conflict"), std::string::npos) << error;
  EXPECT_NE(error.find("Nada foi apagado nem gravado"), std::string::npos) << error;
  EXPECT_EQ(ran.Lines("caption"), sorvan::testing::kRefusedInTheStoreChecks) << error;
  other.connection.DefaultTransaction().Rollback();
  EXPECT_EQ(db_.Count("CLIENTES"), 1);
}

}  // namespace
}  // namespace sorvan
