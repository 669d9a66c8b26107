// The window's pace beside the console's: the same legacy folder imported
// into the same kind of target by the Qt window (offscreen, its button
// clicked, its boxes answered) and by the console's observer, in turns, on
// one machine. Prints each run's seconds, the window's repaints of the gauge
// and passes of the event loop (what its pace depends on), and the ratio of
// the medians.
//
//   sorvan-bench-window LEGACY_FOLDER DATABASE_FOR_THE_WINDOW DATABASE_FOR_THE_CONSOLE [ROUNDS]
//
// Connects to the server on 127.0.0.1 as ISC_USER / ISC_PASSWORD.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "cli/console_view.h"
#include "gui/gauge_widget.h"
#include "gui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

sorvan::Settings On(const std::string& database) {
  sorvan::Settings s;
  const char* user = std::getenv("ISC_USER");
  const char* password = std::getenv("ISC_PASSWORD");
  s.user = user ? user : "SYSDBA";
  s.password = password ? password : "";
  s.server = "127.0.0.1";
  s.database = database;
  return s;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LEGACY_FOLDER DATABASE_FOR_THE_WINDOW DATABASE_FOR_THE_CONSOLE [ROUNDS]\n", argv[0]);
    return 64;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = argv[1], window_db = argv[2], console_db = argv[3];
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;

  std::vector<double> window_seconds, console_seconds;
  bool all_succeeded = true;
  for (int round = 1; round <= rounds; ++round) {
    {
      std::ostringstream out, err;
      sorvan::cli::ConsoleView view(out, err, false);
      sorvan::ImportRun run(view);
      const auto start = Clock::now();
      const sorvan::RunOutcome outcome = run.Execute({On(console_db), folder, false});
      console_seconds.push_back(Seconds(start));
      all_succeeded = all_succeeded && outcome == sorvan::RunOutcome::kSuccess;
      std::printf("round %d console: %.2f s (%s)\n", round, console_seconds.back(),
                  outcome == sorvan::RunOutcome::kSuccess ? "success" : "FAILED");
    }
    {
      sorvan::gui::TFrmImportacaoSorvan window([&window_db] { return On(window_db); }, sorvan::gui::ImportRunLauncher(),
                                               {});
      window.Edit1->setText(QString::fromStdString(folder));
      window.show();
      QString box_text;
      // The success box, answered as soon as it is up.
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&box_text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          box_text = box->text();
          box->accept();
        }
      });
      answer.start(5);
      const int paints_before = window.Gauge1->PaintCount();
      const auto start = Clock::now();
      window.Button1->click();
      window_seconds.push_back(Seconds(start));
      const bool success = box_text.startsWith(QString::fromUtf8(sorvan::kSuccessText));
      all_succeeded = all_succeeded && success;
      std::printf("round %d window:  %.2f s (%s); gauge repaints %d, event loop passes %d\n", round,
                  window_seconds.back(), success ? "success" : "FAILED", window.Gauge1->PaintCount() - paints_before,
                  window.EventPasses());
    }
  }
  const double w = Median(window_seconds), c = Median(console_seconds);
  std::printf("median: window %.2f s, console %.2f s, window/console %.2f\n", w, c, w / c);
  return all_succeeded ? 0 : 1;
}
