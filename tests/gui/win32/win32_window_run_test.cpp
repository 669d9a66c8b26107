// The Win32 window's answers to whole runs. A click on Button1 starts a run
// whose events a script plays into the window's WindowProtocol (a real
// import needs a Firebird client, which Wine lacks); one test runs the real
// ImportRun, which fails to connect for that reason. Boxes are answered by a
// BoxWatcher; screenshots are asked of the script running these tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "app/report_files.h"
#include "box_watcher.h"
#include "core/failure.h"
#include "gui/win32/wide_text.h"
#include "gui/win32/win32_window.h"
#include "screen_shots.h"
#include "stages/stage_table.h"
#include "window_probe.h"

namespace sorvan::gui::win32 {
namespace {

using testing::BoxWatcher;
using testing::SeenBox;

const std::string kTitle = "win32_window_tests";  // the title of this test program (first letter kept)
const std::string kReady = "Importação de Dados";

// A shown window whose settings and runs come from the test (and where its
// reports go: none unless given).
struct ShownWindow {
  ShownWindow(SettingsSource settings, RunLauncher launcher, ReportSaver save_report = {})
      : w(std::move(settings), std::move(launcher), std::move(save_report)) {
    w.on_closed = [this] { ++closed; };
    w.Show();
    testing::Pump(w);
  }
  void Click() { SendMessageW(w.Button1(), BM_CLICK, 0, 0); }
  std::string Caption() const { return WindowText(w.Label1()); }
  Win32Window w;
  int closed = 0;
};

Settings SomeSettings() { return Settings{}; }

// One walking step: its caption, `records` records, `at` called after each.
void Walk(RunObserver& run, const std::string& caption, int records, const std::function<void(int done)>& at = {}) {
  run.StepStarted(caption);
  run.RecordsToWalk(records);
  for (int i = 1; i <= records; ++i) {
    run.RecordDone();
    if (at) at(i);
  }
}

// The steps before the purge, then the purge, as the real run sends them.
void ChecksAndPurge(RunObserver& run, int records) {
  Walk(run, kCheckWalkCaption, records);
  Walk(run, kDressRehearsalCaption, records);
  run.StepStarted(kPurgeCaption);
  run.Busy();
}

TEST(Win32WindowRunTest, WholeRunMovesTheGaugeStageByStageThenShowsSuccessAndCloses) {
  constexpr int kRecords = 40;  // per legacy table
  RunInputs seen_inputs;
  struct Moment {
    std::string caption;
    int32_t max, progress;
    std::string percent;
    bool button;
  };
  std::vector<Moment> moments;  // at the middle of each walking stage
  int paints_before = 0, paints_after = 0;
  std::vector<std::string> stage_captions;
  ShownWindow* shown_ptr = nullptr;
  ShownWindow shown(SomeSettings, [&](const RunInputs& inputs, RunObserver& run) {
    seen_inputs = inputs;
    Win32Window& w = shown_ptr->w;
    paints_before = w.Gauge1().PaintCount();
    ChecksAndPurge(run, 6 * kRecords);
    for (const stages::Stage& stage : stages::StageTable()) {
      const std::string caption(stage.caption);
      stage_captions.push_back(caption);
      if (!stage.walks) {  // the section row walks nothing
        run.StepStarted(caption);
        continue;
      }
      Walk(run, caption, kRecords, [&](int done) {
        if (done != kRecords / 2) return;
        moments.push_back({shown_ptr->Caption(), w.Gauge1().MaxValue(), w.Gauge1().Progress(),
                           WindowText(w.Gauge1().Handle()), IsWindowEnabled(w.Button1()) != FALSE});
        if (caption == "Importando Produtos...") testing::ScreenShot("janela-importando", true, {w.Handle()});
      });
    }
    paints_after = w.Gauge1().PaintCount();
    const std::string success = std::string(kSuccessText) + "\n2 produto(s) não importado(s).";
    run.RunEnded({RunOutcome::kSuccess, success, false, nullptr});
  });
  shown_ptr = &shown;
  const HWND window = shown.w.Handle();
  SetWindowTextW(shown.w.Edit1(), L"C:\\Lojas\\São João\\Cópia DADOS");

  std::string caption_at_box, percent_at_box;
  bool visible_at_box = false;
  BoxWatcher watcher(shown.w.Button1(), 1, [&](HWND box) {
    caption_at_box = shown.Caption();
    percent_at_box = WindowText(shown.w.Gauge1().Handle());
    visible_at_box = IsWindowVisible(window) != FALSE;
    testing::ScreenShot("caixa-sucesso", false, {window, box});
  });
  shown.Click();

  EXPECT_EQ(seen_inputs.legacy_folder, "C:\\Lojas\\São João\\Cópia DADOS") << "the folder as typed, UTF-8";
  EXPECT_FALSE(seen_inputs.dry_run);
  ASSERT_EQ(moments.size(), 5u) << "five stages walk records";
  size_t m = 0;
  for (const std::string& caption : stage_captions) {
    if (caption == "Importando Classes...") continue;
    EXPECT_EQ(moments[m].caption, caption);
    EXPECT_EQ(moments[m].max, kRecords) << caption;
    EXPECT_EQ(moments[m].progress, kRecords / 2) << caption;
    EXPECT_EQ(moments[m].percent, "50%") << caption;
    EXPECT_FALSE(moments[m].button) << caption << ": the button is disabled during the run";
    ++m;
  }
  // Each walk paints its reset gauge at once; the steps are painted at the
  // window's passes of its message loop, never one paint per record.
  EXPECT_GE(paints_after - paints_before, 7);
  EXPECT_LT(paints_after - paints_before, 5 * kRecords) << "a paint per record";

  const std::vector<SeenBox> boxes = watcher.Seen();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(boxes[0].text, "Importação realizada com sucesso!!!\n2 produto(s) não importado(s).");
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_EQ(boxes[0].first_button, "OK");
  EXPECT_FALSE(boxes[0].icon);
  EXPECT_FALSE(boxes[0].button1_enabled);
  EXPECT_EQ(caption_at_box, "Importando Convênios...");
  EXPECT_EQ(percent_at_box, "100%");
  EXPECT_TRUE(visible_at_box);
  EXPECT_EQ(shown.w.Handle(), nullptr) << "the success closes the window";
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(shown.closed, 1);
}

// A failure after the purge leaves rows of this run in the target: the
// error box, and the button stays disabled.
TEST(Win32WindowRunTest, FailureAfterThePurgeShowsTheErrorBoxAndKeepsTheButtonDisabled) {
  const std::string text = "Erro ao gravar FORNECEDORES: fornecedor recusado (arquivo FORNE02I.DBF, registro 2).";
  int runs = 0;
  ShownWindow shown(SomeSettings, [&](const RunInputs&, RunObserver& run) {
    ++runs;
    ChecksAndPurge(run, 10);
    Walk(run, "Importando clientes...", 4);
    run.StepStarted("Importando Fornecedores...");
    run.RecordsToWalk(4);
    run.RecordDone();
    run.RunEnded({RunOutcome::kFailed, text, false, nullptr});
  });
  BoxWatcher watcher(shown.w.Button1(), 1, [&](HWND box) {
    testing::ScreenShot("caixa-erro", false, {shown.w.Handle(), box});
  });
  shown.Click();
  const std::vector<SeenBox> boxes = watcher.Seen();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_TRUE(boxes[0].icon) << "the error icon";
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_FALSE(boxes[0].button1_enabled);
  EXPECT_FALSE(IsWindowEnabled(shown.w.Button1())) << "stays disabled until the program starts again";
  EXPECT_EQ(shown.Caption(), kStoppedCaption) << "the window says the run is over";
  EXPECT_EQ(shown.w.Gauge1().Progress(), 1);
  EXPECT_EQ(shown.w.Gauge1().MaxValue(), 4);
  EXPECT_NE(shown.w.Handle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(shown.w.Handle()));
  EXPECT_EQ(runs, 1);
  shown.Click();  // a disabled button starts nothing
  EXPECT_EQ(runs, 1);
}

// The window writes the run's report and its box says where; the file names
// the store and lists every dropped product, which the box does not.
TEST(Win32WindowRunTest, FailureBoxSaysWhereTheReportIsAndTheReportListsEveryDrop) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "sorvan-win32-relatorios";
  std::filesystem::remove_all(folder, error);
  RunReport report;
  report.store = {"127.0.0.1", "C:\\Sorvan\\TORVALE.FDB", "padrão", "arquivo C:\\Sorvan\\importacao-sorvan.ini"};
  TableReport products;
  products.table = "PRODUTOS";
  for (uint32_t i = 1; i <= 12; ++i)
    products.dropped_products.push_back({"P" + std::to_string(i), "grupo inválido", i});
  products.dropped = 12;
  report.tables = {products};
  report.failure = "Falhou.";
  ShownWindow shown(
      SomeSettings,
      [&](const RunInputs&, RunObserver& run) {
        ChecksAndPurge(run, 10);
        Walk(run, "Importando Produtos...", 12);
        run.RunEnded({RunOutcome::kFailed, "Falhou.", false, &report});
      },
      [&folder](const RunReport& r) { return SaveReport(r, {folder}); });
  BoxWatcher watcher(shown.w.Button1(), 1);
  shown.Click();
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const std::string text = watcher.Seen()[0].text;
  const std::string where = "Falhou.\n\nRelatório completo: " + folder.string() + "\\importacao-";
  EXPECT_EQ(text.rfind(where, 0), 0u) << text;
  EXPECT_EQ(shown.Caption(), kStoppedCaption);
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 2u) << "the report's text and JSON";
  const auto text_file = written[0].extension() == ".txt" ? written[0] : written[1];
  std::ifstream in(text_file, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("Banco de dados: servidor 127.0.0.1 (padrão), banco C:\\Sorvan\\TORVALE.FDB"),
            std::string::npos)
      << file.str();
  for (int i = 1; i <= 12; ++i) {
    const std::string line = "  P" + std::to_string(i) + " (registro " + std::to_string(i) + "): grupo inválido";
    EXPECT_NE(file.str().find(line), std::string::npos) << line;
  }
  std::filesystem::remove_all(folder, error);
}

TEST(Win32WindowRunTest, FailureFromInsideTheRunIsShownByTheWindowsOwnHandler) {
  ShownWindow shown(SomeSettings, [&](const RunInputs&, RunObserver& run) {
    Walk(run, kCheckWalkCaption, 3);
    throw Failure("Valor inválido");
  });
  BoxWatcher watcher(shown.w.Button1(), 1);
  shown.Click();
  const std::vector<SeenBox> boxes = watcher.Seen();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Valor inválido.");
  EXPECT_TRUE(boxes[0].icon);
  EXPECT_NE(shown.w.Handle(), nullptr);
}

// Refused before anything in the target changed: the error box, then the
// window as before the press, ready for a corrected folder.
TEST(Win32WindowRunTest, RefusalThatChangedNothingMakesTheWindowReadyAgain) {
  const std::string text = std::string("A pasta C:\\Lojas\\São João não existe.\n") + kNothingChangedText;
  int runs = 0;
  ShownWindow shown(SomeSettings, [&](const RunInputs&, RunObserver& run) {
    ++runs;
    Walk(run, kCheckWalkCaption, 10);
    run.RunEnded({RunOutcome::kFailed, text, true, nullptr});
  });
  BoxWatcher watcher(shown.w.Button1(), 2);
  shown.Click();
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const SeenBox box = watcher.Seen()[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.text, text);
  EXPECT_TRUE(box.icon);
  EXPECT_FALSE(box.button1_enabled) << "disabled while the box is up";
  EXPECT_TRUE(IsWindowEnabled(shown.w.Button1()));
  EXPECT_EQ(shown.Caption(), kUnchangedCaption);
  EXPECT_EQ(shown.w.Gauge1().PercentDone(), 0);
  EXPECT_EQ(WindowText(shown.w.Gauge1().Handle()), "0%");
  EXPECT_NE(shown.w.Handle(), nullptr);
  shown.Click();  // the operator may press again at once
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(watcher.Seen().size(), 2u);
}

TEST(Win32WindowRunTest, FailedConnectEnablesTheButtonBeforeItsBox) {
  const std::string text = std::string(kConnectFailureText) + "\nunavailable database";
  ShownWindow shown(SomeSettings, [&](const RunInputs&, RunObserver& run) {
    run.RunEnded({RunOutcome::kConnectFailed, text, true, nullptr});
  });
  BoxWatcher watcher(shown.w.Button1(), 1);
  shown.Click();
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const SeenBox box = watcher.Seen()[0];
  EXPECT_EQ(box.text, text);
  EXPECT_FALSE(box.icon);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_TRUE(box.button1_enabled) << "enabled before the box comes up";
  EXPECT_TRUE(IsWindowEnabled(shown.w.Button1()));
  EXPECT_EQ(shown.Caption(), kReady);
}

TEST(Win32WindowRunTest, SettingsFailureShowsTheErrorBoxAndIsReadAgainOnTheNextClick) {
  int reads = 0, runs = 0;
  ShownWindow shown(
      [&reads]() -> Settings {
        ++reads;
        throw Failure("Linha 3 inválida no arquivo de configuração C:\\Sorvan\\importacao-sorvan.ini");
      },
      [&runs](const RunInputs&, RunObserver&) { ++runs; });
  BoxWatcher watcher(shown.w.Button1(), 2);
  shown.Click();
  shown.Click();
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(runs, 0);
  const std::vector<SeenBox> boxes = watcher.Seen();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(boxes[0].text, "Linha 3 inválida no arquivo de configuração C:\\Sorvan\\importacao-sorvan.ini.");
  EXPECT_TRUE(boxes[0].icon);
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_TRUE(boxes[0].button1_enabled) << "no run started";
  EXPECT_TRUE(IsWindowEnabled(shown.w.Button1()));
  EXPECT_NE(shown.w.Handle(), nullptr);
}

// A close during the checks asks the run to stop (nothing is deleted yet);
// once the purge has begun it waits for the run, and the caption says so.
TEST(Win32WindowRunTest, CloseBeforeThePurgeStopsTheRunAndAfterItWaitsForTheRun) {
  struct Case {
    bool close_during_run;
    bool open_after;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    bool open_while_running = false;
    bool stop_before_purge = false, stop_after_purge = true;
    std::string caption_after_close, next_caption;
    ShownWindow* shown_ptr = nullptr;
    ShownWindow shown(SomeSettings, [&](const RunInputs&, RunObserver& run) {
      Walk(run, kCheckWalkCaption, 5, [&](int done) {
        // As the title bar's close button would, between two records; a
        // second close changes nothing.
        if (done == 2 && c.close_during_run) {
          SendMessageW(shown_ptr->w.Handle(), WM_CLOSE, 0, 0);
          SendMessageW(shown_ptr->w.Handle(), WM_CLOSE, 0, 0);
        }
        if (done == 3) {
          caption_after_close = WindowText(shown_ptr->w.Label1());
          stop_before_purge = run.StopRequested();
        }
      });
      run.StepStarted("Apagando os dados antigos...");
      next_caption = WindowText(shown_ptr->w.Label1());
      stop_after_purge = run.StopRequested();
      open_while_running = shown_ptr->w.Handle() != nullptr;
      run.RunEnded({RunOutcome::kFailed, "Falhou.", true, nullptr});
    });
    shown_ptr = &shown;
    bool open_while_box_up = false;
    BoxWatcher watcher(shown.w.Button1(), 1, [&](HWND) {
      if (c.close_during_run) SendMessageW(shown.w.Handle(), WM_CLOSE, 0, 0);  // again, with the box up
      open_while_box_up = IsWindow(shown.w.Handle()) != FALSE;
    });
    shown.Click();
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_TRUE(open_while_running) << "closed under the running import";
    // Before the purge the run is asked to stop; once it has begun, the
    // caption says the program ends with the import.
    EXPECT_EQ(stop_before_purge, c.close_during_run);
    EXPECT_FALSE(stop_after_purge);
    EXPECT_EQ(caption_after_close, c.close_during_run ? kStoppingCaption : kCheckWalkCaption);
    const std::string note = c.close_during_run ? kClosingNote : "";
    EXPECT_EQ(next_caption, "Apagando os dados antigos..." + note);
    EXPECT_TRUE(open_while_box_up) << "closed under the running import's box";
    EXPECT_EQ(shown.w.Handle() != nullptr, c.open_after) << "close during run: " << c.close_during_run;
    EXPECT_EQ(shown.closed, c.open_after ? 0 : 1);
  }
}

// The real import, with the settings of a program without a settings file:
// under Wine there is no fbclient.dll, so the connect fails with the client
// library's message, and the button is enabled again.
TEST(Win32WindowRunTest, RealImportWithoutTheFirebirdClientFailsToConnect) {
  ShownWindow shown(SomeSettings, ImportRunLauncher());
  SetWindowTextW(shown.w.Edit1(), L"C:\\Lojas\\São João\\DADOS");
  BoxWatcher watcher(shown.w.Button1(), 1, [&](HWND box) {
    testing::ScreenShot("caixa-falha-conexao", false, {shown.w.Handle(), box});
  });
  shown.Click();
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const SeenBox box = watcher.Seen()[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.text.rfind(std::string(kConnectFailureText) + "\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find("A biblioteca do cliente Firebird (fbclient.dll) não foi encontrada"), std::string::npos)
      << box.text;
  EXPECT_FALSE(box.icon);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_TRUE(IsWindowEnabled(shown.w.Button1()));
  EXPECT_EQ(shown.Caption(), kReady);
}

}  // namespace
}  // namespace sorvan::gui::win32
