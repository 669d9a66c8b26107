// The window driving real runs: a failed connect, a failure after the
// connect, a settings failure, a close request during a run, and a whole
// import of the demo store with its report. The runs that connect use the test server
// (scripts/test.sh starts it and sets ISC_PASSWORD).
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "gui/gauge_widget.h"
#include "app/report_files.h"
#include "gui/main_window.h"
#include "box_closer.h"
#include "core/failure.h"
#include "support/legacy_folder.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan::gui {
namespace {

using testing::BoxCloser;
using testing::SeenBox;

const QString kTitle = QStringLiteral("gui_tests");  // the title of this test program (gui_tests)

// Settings whose connect fails at once: no database file at that path.
Settings UnreachableDatabase() {
  Settings s;
  s.server = "";  // embedded engine: no server needed to fail
  s.database = "/nonexistent/sorvan-gui-test/TORVALE.FDB";
  return s;
}

Settings OnTestServer(const std::filesystem::path& database) {
  const auto login = sorvan::testing::TestServerLogin();
  Settings s;
  s.user = login.user;
  s.password = login.password;
  s.server = login.server;
  s.database = database.string();
  // Where TestDatabase keeps the copies of the database at `database`.
  s.copy_folder = (database.parent_path() / (database.stem().string() + "-copias")).string();
  return s;
}

// A shown window whose settings come from `source`; it writes its reports
// with `save_report` (none without).
struct ShownWindow {
  explicit ShownWindow(SettingsSource source, ReportSaver save_report = {})
      : w(std::move(source), ImportRunLauncher(), std::move(save_report)) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
  void Click() { QTest::mouseClick(w.Button1, Qt::LeftButton); }
  TFrmImportacaoSorvan w;
};

TEST(MainWindowRunTest, FailedConnectShowsTheMessageAndEnablesTheButtonAgain) {
  ShownWindow shown(UnreachableDatabase);
  BoxCloser closer(2);
  shown.Click();
  shown.Click();  // the operator may try again at once
  ASSERT_EQ(closer.Seen().size(), 2u);
  for (const SeenBox& box : closer.Seen()) {
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Falha ao conectar no banco de dados!!!\n")))
        << box.text.toStdString();
    EXPECT_GT(box.text.size(), 40) << "the failure's own text follows";
    EXPECT_FALSE(box.text.contains(u'\r'));
    EXPECT_TRUE(box.button1_enabled) << "enabled before the box comes up";
  }
  EXPECT_TRUE(shown.w.Button1->isEnabled());
  EXPECT_TRUE(shown.w.isVisible());
  EXPECT_EQ(shown.w.Label1->text(), QStringLiteral("Importação de Dados"));
  EXPECT_FALSE(shown.w.Running());
}

TEST(MainWindowRunTest, SettingsFailureShowsTheErrorBoxAndIsReadAgainOnTheNextClick) {
  int reads = 0;
  ShownWindow shown([&reads]() -> Settings {
    ++reads;
    throw Failure("Linha 3 inválida no arquivo de configuração /opt/importacao-sorvan.ini");
  });
  BoxCloser closer(2);
  shown.Click();
  shown.Click();
  EXPECT_EQ(reads, 2);
  ASSERT_EQ(closer.Seen().size(), 2u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_EQ(box.text, QStringLiteral("Linha 3 inválida no arquivo de configuração /opt/importacao-sorvan.ini."));
  EXPECT_TRUE(shown.w.Button1->isEnabled());
  EXPECT_TRUE(shown.w.isVisible());
}

// A close while the run checks the store stops it before anything is
// deleted; the window closes once the run has returned.
TEST(MainWindowRunTest, CloseDuringTheChecksStopsTheRunWithNothingChanged) {
  sorvan::testing::TempDir legacy;
  sorvan::testing::DemoLegacyFolder().WriteTo(legacy.path());
  sorvan::testing::TestDatabase db("gui_close_in_checks");
  db.Execute({"INSERT INTO CLIENTES (CODIGO, NOME) VALUES (900, 'ANTIGO')"});
  const auto before = db.Snapshot();
  ShownWindow shown([&db] { return OnTestServer(db.Path()); });
  shown.w.Edit1->setText(QString::fromStdString(legacy.path().string()));
  // As the title bar's close button would, at the run's first pass of the
  // event loop (between its first checks); twice: nothing more happens.
  QString caption_after_close;
  QTimer::singleShot(0, &shown.w, [&] {
    shown.w.close();
    shown.w.close();
    caption_after_close = shown.w.Label1->text();
  });
  BoxCloser closer(1);
  shown.Click();
  ASSERT_EQ(closer.Seen().size(), 1u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(kInterruptedText))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromUtf8(kNothingChangedText))) << box.text.toStdString();
  EXPECT_EQ(caption_after_close, QString::fromUtf8(kStoppingCaption));
  EXPECT_FALSE(shown.w.isVisible()) << "closed once the run returned";
  EXPECT_EQ(db.Snapshot(), before) << "nothing deleted, nothing written";
}

// Once the purge has begun a close waits for the run: the caption says the
// program ends with the import (here while the success box is up).
TEST(MainWindowRunTest, CloseAfterThePurgeWaitsForTheRunAndSaysSo) {
  sorvan::testing::TempDir legacy;
  sorvan::testing::DemoLegacyFolder().WriteTo(legacy.path());
  sorvan::testing::TestDatabase db("gui_close_after_purge");
  ShownWindow shown([&db] { return OnTestServer(db.Path()); });
  shown.w.Edit1->setText(QString::fromStdString(legacy.path().string()));
  bool visible_while_box_up = false;
  QString caption_while_box_up;
  BoxCloser closer(1, [&](QMessageBox&) {
    shown.w.close();
    visible_while_box_up = shown.w.isVisible();
    caption_while_box_up = shown.w.Label1->text();
  });
  shown.Click();
  ASSERT_EQ(closer.Seen().size(), 1u);
  EXPECT_TRUE(closer.Seen()[0].text.startsWith(QString::fromUtf8(kSuccessText)));
  EXPECT_TRUE(visible_while_box_up) << "closed under the running import";
  EXPECT_EQ(caption_while_box_up, QStringLiteral("Importando Convênios...") + QString::fromUtf8(kClosingNote));
  EXPECT_FALSE(shown.w.isVisible());
  EXPECT_GT(db.Count("CLIENTES"), 0);
}

// A caption longer than the label keeps both its ends: its font shrinks.
TEST(MainWindowRunTest, LongCaptionShrinksItsFontToFitTheLabel) {
  ShownWindow shown([] { return Settings{}; });
  const int full = shown.w.Label1->font().pixelSize();
  shown.w.SetCaption(std::string("Importando Fornecedores...") + kClosingNote);
  const QFontMetrics metrics(shown.w.Label1->font());
  EXPECT_LT(shown.w.Label1->font().pixelSize(), full);
  EXPECT_LE(metrics.horizontalAdvance(shown.w.Label1->text()), shown.w.Label1->width());
  shown.w.SetCaption("Importando clientes...");
  EXPECT_EQ(shown.w.Label1->font().pixelSize(), full) << "a short caption gets the full size back";
}

// Refused before anything in the target changed (here the legacy folder is
// missing): the error box, then the window is as before the press, ready
// for a corrected folder.
TEST(MainWindowRunTest, RefusalBeforeThePurgeShowsTheErrorBoxThenMakesTheWindowReadyAgain) {
  sorvan::testing::TempDir empty;
  sorvan::testing::TestDatabase db("gui_missing_folder");
  ShownWindow shown([&db] { return OnTestServer(db.Path()); });
  shown.w.Edit1->setText(QString::fromStdString((empty.path() / "no-such-folder").string()));
  BoxCloser closer(1);
  shown.Click();
  ASSERT_EQ(closer.Seen().size(), 1u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_FALSE(box.text.isEmpty());
  EXPECT_LE(box.text.back().unicode(), u'.') << "ends in a full stop or similar";
  EXPECT_TRUE(box.text.contains(QStringLiteral("Nada foi apagado nem gravado"))) << box.text.toStdString();
  EXPECT_FALSE(box.button1_enabled) << "disabled while the box is up";
  EXPECT_TRUE(shown.w.Button1->isEnabled());
  EXPECT_EQ(shown.w.Label1->text(), QString::fromUtf8(kUnchangedCaption));
  EXPECT_EQ(shown.w.Gauge1->PercentDone(), 0);
  EXPECT_TRUE(shown.w.isVisible());
}

// A failure after the purge leaves a half-imported target: the button stays
// disabled. (The trigger lets the dress rehearsal's two suppliers through,
// then refuses: a generator is not undone with the rehearsal.)
TEST(MainWindowRunTest, FailureAfterThePurgeShowsTheErrorBoxAndKeepsTheButtonDisabled) {
  sorvan::testing::TempDir legacy;
  sorvan::testing::DemoLegacyFolder().WriteTo(legacy.path());
  sorvan::testing::TestDatabase db("gui_after_purge");
  db.Execute({"CREATE GENERATOR GEN_TENTATIVAS", "CREATE EXCEPTION E_TENTATIVAS 'fornecedor recusado'"});
  db.Execute(
      {"CREATE TRIGGER T_TENTATIVAS FOR FORNECEDORES BEFORE INSERT AS BEGIN "
       "IF (GEN_ID(GEN_TENTATIVAS, 1) > 2) THEN EXCEPTION E_TENTATIVAS; END"});
  ShownWindow shown([&db] { return OnTestServer(db.Path()); });
  shown.w.Edit1->setText(QString::fromStdString(legacy.path().string()));
  BoxCloser closer(1);
  shown.Click();
  ASSERT_EQ(closer.Seen().size(), 1u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_TRUE(box.text.contains(QStringLiteral("fornecedor recusado"))) << box.text.toStdString();
  EXPECT_FALSE(shown.w.Button1->isEnabled());
  EXPECT_EQ(shown.w.Label1->text(), QString::fromUtf8(kStoppedCaption)) << "says the run is over";
  EXPECT_TRUE(shown.w.isVisible());
  EXPECT_GT(db.Count("CLIENTES"), 0);
}

TEST(MainWindowRunTest, SecondClickRunsAgainOnceTheDatabaseIsThere) {
  const std::filesystem::path path = sorvan::testing::TestDatabaseFolder() / "gui_appears_later.fdb";
  std::filesystem::remove(path);
  // The settings are read at every click: a corrected file takes effect
  // without restarting the program.
  std::filesystem::path configured = "/nonexistent/TORVALE.FDB";
  int reads = 0;
  ShownWindow shown([&] {
    ++reads;
    return OnTestServer(configured);
  });
  shown.w.Edit1->setText(QStringLiteral("/nonexistent/legado"));
  BoxCloser first(1);
  shown.Click();
  ASSERT_EQ(first.Seen().size(), 1u);
  EXPECT_TRUE(first.Seen()[0].text.startsWith(QStringLiteral("Falha ao conectar")));
  EXPECT_TRUE(shown.w.Button1->isEnabled());

  sorvan::testing::TestDatabase db("gui_appears_later");
  ASSERT_EQ(db.Path(), path);
  configured = path;
  BoxCloser second(1);
  shown.Click();
  EXPECT_EQ(reads, 2);
  ASSERT_EQ(second.Seen().size(), 1u);
  EXPECT_EQ(second.Seen()[0].icon, QMessageBox::Critical) << "connected, then failed on the legacy folder";
  EXPECT_TRUE(shown.w.Button1->isEnabled()) << "nothing changed: another press may follow";
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MainWindowRunTest, WholeImportShowsProgressThenSuccessAndClosesTheWindow) {
  sorvan::testing::TempDir legacy;
  sorvan::testing::LegacyFolder store = sorvan::testing::DemoLegacyFolder();
  // More products dropped than any box lists: the report has every one.
  constexpr int kDropped = 12;
  for (int i = 1; i <= kDropped; ++i)
    store.produtos.push_back({{"CODMAT03", "RUIM" + std::to_string(i)}, {"GRUMAT03", "X"}});
  store.WriteTo(legacy.path());
  sorvan::testing::TestDatabase db("gui_whole_import");
  sorvan::testing::TempDir reports;
  ShownWindow shown([&db] { return OnTestServer(db.Path()); },
                    [&reports](const RunReport& report) { return SaveReport(report, {reports.path()}); });
  shown.w.Edit1->setText(QString::fromStdString(legacy.path().string()));
  const int paints_before = shown.w.Gauge1->PaintCount();

  QString caption_at_box;
  int percent_at_box = -1;
  BoxCloser closer(1, [&](QMessageBox&) {
    caption_at_box = shown.w.Label1->text();
    percent_at_box = shown.w.Gauge1->PercentDone();
  });
  shown.Click();

  ASSERT_EQ(closer.Seen().size(), 1u);
  const SeenBox& box = closer.Seen()[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Importação realizada com sucesso!!!"))) << box.text.toStdString();
  // The box names the store, lists a few drops and says where the report is.
  EXPECT_TRUE(box.text.contains(QString::fromStdString("banco " + db.Path().string()))) << box.text.toStdString();
  // The demo store's own bad product, then these.
  EXPECT_TRUE(box.text.contains(QStringLiteral("13 produtos não foram importados"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QStringLiteral("(e mais 10)"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromStdString("Relatório completo: " + reports.path().string())))
      << box.text.toStdString();
  EXPECT_LT(box.text.count(u'\n'), 20) << "a bounded box";
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(reports.path())) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 2u) << "the report's text and JSON";
  const auto text_file = written[0].extension() == ".txt" ? written[0] : written[1];
  const std::string report = FileText(text_file);
  EXPECT_NE(report.find("Banco de dados: servidor"), std::string::npos) << report;
  EXPECT_NE(report.find(db.Path().string()), std::string::npos) << report;
  for (int i = 1; i <= kDropped; ++i) {
    EXPECT_NE(report.find("RUIM" + std::to_string(i) + " (registro "), std::string::npos) << "RUIM" << i << "\n"
                                                                                          << report;
  }
  EXPECT_FALSE(box.button1_enabled);
  EXPECT_EQ(caption_at_box, QStringLiteral("Importando Convênios..."));
  EXPECT_EQ(percent_at_box, 100);
  EXPECT_GT(shown.w.Gauge1->PaintCount() - paints_before, 10) << "the gauge moved record by record";
  EXPECT_FALSE(shown.w.isVisible()) << "the run closes the window";
  EXPECT_FALSE(shown.w.Button1->isEnabled());
  EXPECT_GT(db.Count("CLIENTES"), 0);
}

}  // namespace
}  // namespace sorvan::gui
