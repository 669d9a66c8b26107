/*
 * Turns a run's events into console text around one current step, whose caption, count and start
 * time the methods share. StepStarted opens a step, RecordsToWalk gives it a count, RecordDone
 * advances it, and the next StepStarted or RunEnded closes it through FinishStep. On a terminal, a
 * message for err_ first wipes the progress line and then has it drawn again, so the message
 * doesn't land in the middle of it.
 */
#include "cli/console_view.h"

#include <cstdio>

#include "core/platform.h"

namespace sorvan::cli {
namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBarWidth = 30;
}

ConsoleView::ConsoleView(std::ostream& out, std::ostream& err, bool terminal)
    : out_(out), err_(err), terminal_(terminal) {}

void ConsoleView::StepStarted(const std::string& caption) {
  FinishStep();
  caption_ = caption;
  step_open_ = true;
  walks_ = false;
  done_ = 0;
  started_ = Clock::now();
  if (terminal_) Draw(true);
}

// The clock starts again here, so the rate and the final time leave out whatever the step did
// before its count was known.
void ConsoleView::RecordsToWalk(int32_t count) {
  gauge_.SetProgress(0);
  gauge_.SetMaxValue(count);
  walks_ = true;
  done_ = 0;
  started_ = Clock::now();
  if (terminal_) Draw(true);
}

void ConsoleView::RecordDone() {
  gauge_.AddProgress(1);
  ++done_;
  if (terminal_) Draw(false);
}

void ConsoleView::Draw(bool force) {
  const auto now = Clock::now();
  // At most one unforced redraw per 100 ms, so a fast walk doesn't spend its time on terminal
  // output.
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  std::string line = "\r\x1b[2K" + caption_;
  if (walks_) {
    // Whole-number division rounds down: 50% fills 15 of the 30 cells and 99% gives 2970 / 100 =
    // 29, so the last cell waits for 100%.
    const int filled = gauge_.PercentDone() * kBarWidth / 100;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char tail[96];
    std::snprintf(tail, sizeof tail, "] %3d%% %lld/%d  %.0f reg/s", gauge_.PercentDone(), static_cast<long long>(done_),
                  gauge_.MaxValue(), seconds > 0 ? done_ / seconds : 0.0);
    line += " [" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + tail;
  }
  out_ << line << std::flush;
}

void ConsoleView::FinishStep() {
  if (!step_open_) return;
  step_open_ = false;
  if (terminal_) {
    // Forced, since the 100 ms limit may have skipped the last records and the line would stay at
    // an old count.
    Draw(true);
    out_ << "\n" << std::flush;
    return;
  }
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.2f s", std::chrono::duration<double>(Clock::now() - started_).count());
  // Flushed: a log file shows each step as it ends.
  if (walks_) out_ << caption_ << " " << done_ << " registros em " << elapsed << "\n" << std::flush;
  else out_ << caption_ << " em " << elapsed << "\n" << std::flush;
}

void ConsoleView::Interrupt() {
  if (terminal_ && step_open_) out_ << "\r\x1b[2K" << std::flush;
}

void ConsoleView::RecordDropped(const std::string& code, const std::string& reason) {
  Interrupt();
  err_ << "Produto " << code << " não importado: " << reason << "\n" << std::flush;
  if (terminal_ && step_open_) Draw(true);
}

void ConsoleView::StockZeroed(const std::string& code, const std::string& reason) {
  Interrupt();
  err_ << "Produto " << code << " importado com estoque 0: " << reason << "\n" << std::flush;
  if (terminal_ && step_open_) Draw(true);
}

void ConsoleView::Notice(const std::string& text) {
  Interrupt();
  err_ << "Aviso: " << text << "\n" << std::flush;
  if (terminal_ && step_open_) Draw(true);
}

void ConsoleView::RunEnded(const RunEnd& end) {
  FinishStep();
  if (end.text.empty()) return;  // a dry run that went through: the report says it
  const bool success = end.outcome == RunOutcome::kSuccess;
  // The run's texts break lines with LF alone; a Windows console stream
  // adds the CR itself.
  (success ? out_ : err_) << end.text << "\n" << std::flush;
}

bool ConsoleView::StopRequested() { return StopSignalled(); }

}  // namespace sorvan::cli
