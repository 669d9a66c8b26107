// RecordingView: a run's observer for tests that is also a window: it reacts
// to the run's events through the windows' own WindowProtocol, and keeps
// every call the protocol makes on its controls as one line ("button 0",
// "caption Importando clientes...", "progress 0", "max 3", "add 1",
// "events", "message ...", "error ...", "close", "ready"), with the events
// that reach no control ("dropped CODE", "stock0 CODE", "notice TEXT"). The gauge's numbers
// live in a GaugeModel like a real window's.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/gauge_model.h"
#include "app/import_run.h"
#include "gui/window_protocol.h"
#include "support/recording_progress.h"

namespace sorvan::testing {

// The captions of a run refused in its checks of the store, before its
// first walk: the check's, then the window's after the box.
inline const std::vector<std::string> kRefusedInTheStoreChecks = {std::string("caption ") + kStoreCheckCaption,
                                                                  std::string("caption ") + gui::kUnchangedCaption};

class RecordingView : public RunObserver, private gui::RunWindow {
 public:
  explicit RecordingView(std::string folder) : folder_(std::move(folder)) {}

  // The press of the window's button: the button disabled, and the inputs
  // of the run it starts (this view's folder).
  RunInputs Press(Settings settings, bool dry_run = false) {
    protocol_.RunStarting();
    return RunInputs{std::move(settings), folder_, dry_run};
  }

  // RunObserver
  void StepStarted(const std::string& caption) override {
    protocol_.StepStarted(caption);
    if (on_caption) on_caption(caption);
    if (!stop_at_caption.empty() && caption == stop_at_caption) stop_ = true;
  }
  void RecordsToWalk(int32_t count) override { protocol_.RecordsToWalk(count); }
  void RecordDone() override { protocol_.RecordDone(); }
  void Busy() override { protocol_.Busy(); }
  void RecordDropped(const std::string& code, const std::string&) override { Log("dropped " + code); }
  void StockZeroed(const std::string& code, const std::string&) override { Log("stock0 " + code); }
  void Notice(const std::string& text) override { Log("notice " + text); }
  void RunEnded(const RunEnd& end) override {
    last_end = end;
    protocol_.RunEnded(end);
  }
  bool StopRequested() override { return stop_; }

  void set_folder(std::string folder) { folder_ = std::move(folder); }
  bool button() const { return button_; }
  // Calls whose line starts with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const { return LinesStartingWith(log, prefix); }

  std::vector<std::string> log;
  GaugeModel gauge;
  RunEnd last_end;
  // Test hooks: called with every caption as it is set (to change the target
  // between two steps of a run), and the caption from which on a stop is
  // requested.
  std::function<void(const std::string&)> on_caption;
  std::string stop_at_caption;

 private:
  // RunWindow
  void SetButtonEnabled(bool enabled) override {
    Log("button " + std::to_string(enabled));
    button_ = enabled;
  }
  void SetCaption(const std::string& caption) override { Log("caption " + caption); }
  void GaugeSetProgress(int32_t v) override {
    gauge.SetProgress(v);
    Log("progress " + std::to_string(v));
  }
  void GaugeSetMaxValue(int32_t v) override {
    gauge.SetMaxValue(v);
    Log("max " + std::to_string(v));
  }
  void GaugeAddProgress(int32_t s) override {
    gauge.AddProgress(s);
    Log("add " + std::to_string(s));
  }
  void ProcessEvents() override { Log("events"); }
  void ShowMessage(const std::string& text) override { Log("message " + text); }
  void ShowError(const std::string& text) override { Log("error " + text); }
  void CloseWindow() override { Log("close"); }
  void ShowReadyAgain() override { Log("ready"); }
  std::string FolderText() const override { return folder_; }

  void Log(std::string line) { log.push_back(std::move(line)); }
  std::string folder_;
  bool button_ = true;
  bool stop_ = false;
  // A clock a second further on at every look: the window processes its
  // events after every record, so the log shows each pass.
  std::chrono::steady_clock::time_point now_{};
  gui::WindowProtocol protocol_{*this, {}, {}, {}, [this] { return now_ += std::chrono::seconds(1); }};
};

}  // namespace sorvan::testing
