// ConsoleView: the import run's view on a console. On a terminal it redraws
// one progress line per stage (caption, bar, counts, rate); otherwise it
// prints one line per stage with its count. Messages go to `out`, failures
// and dropped products to `err`. Closing and the button are no-ops.
// The streams must outlive the view.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/gauge_model.h"
#include "app/run_view.h"

namespace sorvan::cli {

class ConsoleView : public RunView {
 public:
  ConsoleView(std::string folder, std::ostream& out, std::ostream& err, bool terminal);

  void SetButtonEnabled(bool) override {}
  std::string FolderText() const override { return folder_; }
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void CloseWindow() override {}
  bool StopRequested() const override;

  void SetCaption(const std::string& caption) override;
  void GaugeSetProgress(int32_t value) override;
  void GaugeSetMaxValue(int32_t value) override;
  void GaugeAddProgress(int32_t step) override;
  void ProcessEvents() override;
  void ProductDropped(const std::string& code, const std::string& reason) override;
  void StockZeroed(const std::string& code, const std::string& reason) override;

  int DroppedCount() const { return dropped_; }
  // Ends the line of the stage still running (after a dry run, which ends
  // without a message).
  void FinishStage();

 private:
  void Draw(bool force);

  std::string folder_;
  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  GaugeModel gauge_;
  std::string caption_;
  bool stage_open_ = false;
  bool gauge_used_ = false;
  int64_t done_ = 0;
  int dropped_ = 0;
  std::chrono::steady_clock::time_point started_, last_draw_;
};

}  // namespace sorvan::cli
