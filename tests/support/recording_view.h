// RecordingView: a RunView for tests. It keeps every call as one line
// ("button 0", "caption Importando clientes...", "progress 0", "max 3",
// "add 1", "events", "message ...", "error ...", "close", "dropped CODE",
// "stock0 CODE"),
// and keeps the gauge's numbers in a GaugeModel like a real front end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/gauge_model.h"
#include "app/run_view.h"

namespace sorvan::testing {

class RecordingView : public RunView {
 public:
  explicit RecordingView(std::string folder) : folder_(std::move(folder)) {}

  void SetButtonEnabled(bool enabled) override { Log("button " + std::to_string(enabled)); button_ = enabled; }
  std::string FolderText() const override { return folder_; }
  void ShowMessage(const std::string& text) override { Log("message " + text); }
  void ShowError(const std::string& text) override { Log("error " + text); }
  void CloseWindow() override { Log("close"); }
  void SetCaption(const std::string& caption) override {
    Log("caption " + caption);
    if (on_caption) on_caption(caption);
    if (!stop_at_caption.empty() && caption == stop_at_caption) stop_ = true;
  }
  bool StopRequested() const override { return stop_; }
  void GaugeSetProgress(int32_t v) override { gauge.SetProgress(v); Log("progress " + std::to_string(v)); }
  void GaugeSetMaxValue(int32_t v) override { gauge.SetMaxValue(v); Log("max " + std::to_string(v)); }
  void GaugeAddProgress(int32_t s) override { gauge.AddProgress(s); Log("add " + std::to_string(s)); }
  void ProcessEvents() override { Log("events"); }
  void ProductDropped(const std::string& code, const std::string&) override { Log("dropped " + code); }
  void StockZeroed(const std::string& code, const std::string&) override { Log("stock0 " + code); }

  void set_folder(std::string folder) { folder_ = std::move(folder); }
  bool button() const { return button_; }
  // Calls whose line starts with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

  std::vector<std::string> log;
  GaugeModel gauge;
  // Test hooks: called with every caption as it is set (to change the target
  // between two steps of a run), and the caption from which on a stop is
  // requested.
  std::function<void(const std::string&)> on_caption;
  std::string stop_at_caption;

 private:
  void Log(std::string line) { log.push_back(std::move(line)); }
  std::string folder_;
  bool button_ = true;
  bool stop_ = false;
};

}  // namespace sorvan::testing
