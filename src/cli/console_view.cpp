#include "cli/console_view.h"

#include <cstdio>
#include <iomanip>

#include "app/import_run.h"
#include "core/platform.h"

namespace sorvan::cli {
namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBarWidth = 30;
}

ConsoleView::ConsoleView(std::string folder, std::ostream& out, std::ostream& err, bool terminal)
    : folder_(std::move(folder)), out_(out), err_(err), terminal_(terminal) {}

void ConsoleView::SetCaption(const std::string& caption) {
  // Captions come after the connect, which with the embedded engine installs
  // signal handlers of its own: the stop request must still reach the run.
  CatchStopSignals();
  FinishStage();
  caption_ = caption;
  stage_open_ = true;
  gauge_used_ = false;
  done_ = 0;
  started_ = Clock::now();
  if (terminal_) Draw(true);
}

void ConsoleView::GaugeSetProgress(int32_t value) {
  gauge_.SetProgress(value);
  if (value == 0) {
    done_ = 0;
    gauge_used_ = true;
    started_ = Clock::now();
  }
}

void ConsoleView::GaugeSetMaxValue(int32_t value) {
  gauge_.SetMaxValue(value);
  gauge_used_ = true;
}

void ConsoleView::GaugeAddProgress(int32_t step) {
  gauge_.AddProgress(step);
  done_ += step;
}

void ConsoleView::ProcessEvents() {
  if (terminal_) Draw(false);
}

void ConsoleView::Draw(bool force) {
  const auto now = Clock::now();
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  std::string line = "\r\x1b[2K" + caption_;
  if (gauge_used_) {
    const int filled = gauge_.PercentDone() * kBarWidth / 100;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char tail[96];
    std::snprintf(tail, sizeof tail, "] %3d%% %lld/%d  %.0f reg/s", gauge_.PercentDone(),
                  static_cast<long long>(done_), gauge_.MaxValue(), seconds > 0 ? done_ / seconds : 0.0);
    line += " [" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + tail;
  }
  out_ << line << std::flush;
}

void ConsoleView::FinishStage() {
  if (!stage_open_) return;
  stage_open_ = false;
  if (terminal_) {
    Draw(true);
    out_ << "\n";
  } else {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s",
                  std::chrono::duration<double>(Clock::now() - started_).count());
    // Flushed: a log file shows each stage as it ends.
    if (gauge_used_) out_ << caption_ << " " << done_ << " registros em " << elapsed << "\n" << std::flush;
    else out_ << caption_ << " em " << elapsed << "\n" << std::flush;
  }
  out_.flush();
}

void ConsoleView::ShowMessage(const std::string& text) {
  FinishStage();
  // A failed connect is a failure: its box goes to the error stream.
  const bool connect_failure = text.rfind(kConnectFailureText, 0) == 0;
  (connect_failure ? err_ : out_) << text << "\n" << std::flush;
}

bool ConsoleView::StopRequested() const { return StopSignalled(); }

void ConsoleView::ShowError(const std::string& text) {
  FinishStage();
  err_ << text << "\n" << std::flush;
}

void ConsoleView::ProductDropped(const std::string& code, const std::string& reason) {
  ++dropped_;
  if (terminal_) out_ << "\r\x1b[2K";
  err_ << "Produto " << code << " não importado: " << reason << "\n" << std::flush;
  if (terminal_) Draw(true);
}

void ConsoleView::StockZeroed(const std::string& code, const std::string& reason) {
  if (terminal_) out_ << "\r\x1b[2K";
  err_ << "Produto " << code << " importado com estoque 0: " << reason << "\n" << std::flush;
  if (terminal_) Draw(true);
}

}  // namespace sorvan::cli
