// One import run, seen through a window (RecordingView), for the run tests:
// its outcome, the text of the box it ended with (the error box's, or else
// the message box's), the error box's text alone, every call the window saw,
// and the run's report.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/import_run.h"
#include "support/recording_view.h"

namespace sorvan::testing {

struct OneRun {
  RunOutcome outcome = RunOutcome::kNotRun;
  std::string text;
  std::string error;
  std::vector<std::string> log;
  RunReport report;
};

// Runs the import once through `view` (and its folder) with `settings`.
inline OneRun RunThrough(RecordingView& view, const Settings& settings, bool dry_run = false) {
  ImportRun run(view);
  OneRun ran;
  ran.outcome = run.Execute(view.Press(settings, dry_run));
  const auto errors = view.Lines("error ");
  const auto messages = view.Lines("message ");
  ran.error = errors.empty() ? "" : errors[0];
  ran.text = !errors.empty() ? errors[0] : !messages.empty() ? messages[0] : "";
  ran.log = view.log;
  ran.report = run.Report();
  return ran;
}

// The same through a window of its own on `folder`; `on_caption` is called
// with each caption as it is set (to change the target between two steps).
inline OneRun RunOnce(const Settings& settings, const std::filesystem::path& folder, bool dry_run = false,
                      std::function<void(const std::string&)> on_caption = nullptr) {
  RecordingView view(folder.string());
  view.on_caption = std::move(on_caption);
  return RunThrough(view, settings, dry_run);
}

}  // namespace sorvan::testing
