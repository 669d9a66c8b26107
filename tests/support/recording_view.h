// RecordingView: a RunView for tests. It keeps every call as one line
// ("button 0", "caption Importando clientes...", "progress 0", "max 3",
// "add 1", "events", "message ...", "error ...", "close", "dropped CODE"),
// and keeps the gauge's numbers in a GaugeModel like a real front end.
#pragma once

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
  void SetCaption(const std::string& caption) override { Log("caption " + caption); }
  void GaugeSetProgress(int32_t v) override { gauge.SetProgress(v); Log("progress " + std::to_string(v)); }
  void GaugeSetMaxValue(int32_t v) override { gauge.SetMaxValue(v); Log("max " + std::to_string(v)); }
  void GaugeAddProgress(int32_t s) override { gauge.AddProgress(s); Log("add " + std::to_string(s)); }
  void ProcessEvents() override { Log("events"); }
  void ProductDropped(const std::string& code, const std::string&) override { Log("dropped " + code); }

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

 private:
  void Log(std::string line) { log.push_back(std::move(line)); }
  std::string folder_;
  bool button_ = true;
};

}  // namespace sorvan::testing
