// ConsoleView: a run's events on a console. On a terminal it redraws one
// progress line per step (caption, bar, counts, rate); otherwise it prints
// one line per step with its count and time. The run's ending text goes to
// `out` on success, to `err` for any failure (the failed connect included);
// dropped products and stocks written as 0 go to `err` as they come. A stop
// is requested by the console's stop signals (Ctrl-C, SIGTERM, SIGHUP).
// The streams must outlive the view.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/gauge_model.h"
#include "app/run_observer.h"

namespace sorvan::cli {

class ConsoleView : public RunObserver {
 public:
  ConsoleView(std::ostream& out, std::ostream& err, bool terminal);

  void StepStarted(const std::string& caption) override;
  void RecordsToWalk(int32_t count) override;
  void RecordDone() override;
  void RecordDropped(const std::string& code, const std::string& reason) override;
  void StockZeroed(const std::string& code, const std::string& reason) override;
  void Notice(const std::string& text) override;
  void RunEnded(const RunEnd& end) override;
  bool StopRequested() override;

 private:
  // Ends the line of the step still running.
  void FinishStep();
  void Draw(bool force);
  // Clears the progress line before a line of its own on a terminal.
  void Interrupt();

  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  GaugeModel gauge_;
  std::string caption_;
  bool step_open_ = false;
  bool walks_ = false;
  int64_t done_ = 0;
  std::chrono::steady_clock::time_point started_, last_draw_;
};

}  // namespace sorvan::cli
