// One import run, seen through a window (RecordingView), for the run tests:
// its outcome, the text of the box it ended with (the error box's, or else
// the message box's), the error box's text alone, every call the window saw,
// and the run's report. A RunMode names one of the ways to run (one commit
// per row, all-or-nothing, dry run), for tests that try each.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/import_run.h"
#include "app/settings.h"
#include "support/recording_view.h"

namespace sorvan::testing {

struct OneRun {
  RunOutcome outcome = RunOutcome::kNotRun;
  std::string text;
  std::string error;
  std::vector<std::string> log;
  RunReport report;

  // The window's calls whose line starts with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const { return LinesStartingWith(log, prefix); }
  // Whether the run got as far as emptying the tables (its caption was set).
  bool PurgeBegan() const { return std::count(log.begin(), log.end(), "caption " + std::string(kPurgeCaption)) > 0; }
};

// Runs `inputs` once through `view` (pressed already).
inline OneRun RunInputsThrough(RecordingView& view, const RunInputs& inputs) {
  ImportRun run(view);
  OneRun ran;
  ran.outcome = run.Execute(inputs);
  const auto errors = view.Lines("error ");
  const auto messages = view.Lines("message ");
  ran.error = errors.empty() ? "" : errors[0];
  ran.text = !errors.empty() ? errors[0] : !messages.empty() ? messages[0] : "";
  ran.log = view.log;
  ran.report = run.Report();
  return ran;
}

// Runs the import once through `view` (and its folder) with `settings`.
inline OneRun RunThrough(RecordingView& view, const Settings& settings, bool dry_run = false) {
  return RunInputsThrough(view, view.Press(settings, dry_run));
}

// The same through a window of its own on `folder`; `on_caption` is called
// with each caption as it is set (to change the target between two steps).
inline OneRun RunOnce(const Settings& settings, const std::filesystem::path& folder, bool dry_run = false,
                      std::function<void(const std::string&)> on_caption = nullptr) {
  RecordingView view(folder.string());
  view.on_caption = std::move(on_caption);
  return RunThrough(view, settings, dry_run);
}

// A way to run: its name (for a trace), all-or-nothing or one commit per
// row, and whether it is a dry run.
struct RunMode {
  const char* name;
  bool single;
  bool dry_run;
};
// The two ways to import.
inline constexpr RunMode kImportModes[] = {{"one commit per row", false, false}, {"all-or-nothing", true, false}};
// The two ways to import and the dry run.
inline constexpr RunMode kEveryMode[] = {
    {"one commit per row", false, false}, {"all-or-nothing", true, false}, {"dry run", false, true}};

// One run in `mode` through `view`, with `settings` but for the mode.
inline OneRun RunThrough(RecordingView& view, const RunMode& mode, Settings settings) {
  settings.single_transaction = mode.single;
  return RunThrough(view, settings, mode.dry_run);
}

// One run in `mode` through a window of its own on `folder`, with `settings`
// but for the mode; `on_caption` as for RunOnce.
inline OneRun RunIn(const RunMode& mode, Settings settings, const std::filesystem::path& folder,
                    std::function<void(const std::string&)> on_caption = nullptr) {
  RecordingView view(folder.string());
  view.on_caption = std::move(on_caption);
  return RunThrough(view, mode, std::move(settings));
}

}  // namespace sorvan::testing
