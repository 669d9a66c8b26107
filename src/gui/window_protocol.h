// What the import's window does on a run's events. RunWindow is what a run
// window has (the import button, the status caption, the gauge, its event
// pump, its boxes); WindowProtocol is the RunObserver that drives them:
//  - a step's caption goes to the status caption;
//  - a walk resets the gauge to 0, sets its maximum to the record count and
//    lets the window process its events; each record advances the gauge by
//    one (the gauge repaints when its percentage changes), and the window
//    processes its events again once kEventPace has passed since it last
//    did (a stage without a walk, the section row, leaves the gauge as it
//    is); between the checks before the walk, the window processes its
//    events too;
//  - the endings: a failed connect enables the button, then shows its box;
//    success shows its box, then closes the window; any other failure shows
//    the error box, then says in the caption that the import stopped, and
//    keeps the button disabled, unless the run changed nothing in the
//    target: then the window is made ready for another press. Every box but
//    the connect's also says where the run's report was written (the
//    ReportSaver's sentence).
// The press of the import button (Press) reads the settings anew, disables
// the button (RunStarting) and launches the run with the folder the window
// holds; a failure that escapes the launch ends in the error box (a broken
// settings file leaves the button enabled: nothing had started). A close
// asked for before the purge begins stops the run (nothing is deleted),
// and the window closes once the run has returned; a close asked for later
// waits for the run to end: from then on every caption says that the
// program ends when the import does (CloseDeferred), and the window is
// closed once the run has returned. Both the Qt window and the Win32 one
// use it; the window must outlive the protocol.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/import_run.h"
#include "app/run_observer.h"
#include "app/settings.h"

namespace sorvan::gui {

// Where a run's settings come from; may throw Failure.
using SettingsSource = std::function<Settings()>;
// The settings the console reads too: the program's folder, its settings
// file and the environment.
Settings ProgramSettings();

// Runs one import for a press of the button, telling `observer` what happens.
using RunLauncher = std::function<void(const RunInputs& inputs, RunObserver& observer)>;
// The real import: one ImportRun, made at the first press, for every press.
RunLauncher ImportRunLauncher();

// Writes a run's report and returns the sentence its box adds (where the
// report is, or why it could not be written); empty adds nothing.
using ReportSaver = std::function<std::string(const RunReport& report)>;
// The report's text and JSON, in the folder "relatorios" beside the program
// (or, when that cannot be written, in the system's temporary folder).
ReportSaver ProgramFolderReports();

// The time now, for the event pump's pace.
using PaceClock = std::function<std::chrono::steady_clock::time_point()>;
// How often a walk lets the window process its events: often enough to move,
// repaint and close at once; seldom enough to cost nothing beside the import.
inline constexpr std::chrono::milliseconds kEventPace{40};

class RunWindow {
 public:
  virtual ~RunWindow() = default;
  virtual void SetButtonEnabled(bool enabled) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void GaugeSetProgress(int32_t value) = 0;
  virtual void GaugeSetMaxValue(int32_t value) = 0;
  virtual void GaugeAddProgress(int32_t step) = 0;
  virtual void ProcessEvents() = 0;
  // A modal box with the text, one OK button and no icon; returns when dismissed.
  virtual void ShowMessage(const std::string& text) = 0;
  // The general failure handler's box: error icon, one OK button.
  virtual void ShowError(const std::string& text) = 0;
  virtual void CloseWindow() = 0;
  // Back to how the window was before the press: "Importação de Dados" and
  // an empty gauge (the button is enabled separately).
  virtual void ShowReadyAgain() = 0;
  // The legacy folder as typed (Edit1), UTF-8.
  virtual std::string FolderText() const = 0;
};

class WindowProtocol final : public RunObserver {
 public:
  // Without a launcher, Press is not for use: the caller drives the run
  // itself (RunStarting and the events), as the tests' recording window does.
  // Without a saver no report is written.
  explicit WindowProtocol(RunWindow& window, SettingsSource settings = {}, RunLauncher launcher = {},
                          ReportSaver save_report = {}, PaceClock clock = std::chrono::steady_clock::now)
      : window_(window),
        settings_(std::move(settings)),
        launcher_(std::move(launcher)),
        save_report_(std::move(save_report)),
        clock_(std::move(clock)) {}

  // The press of the import button: the run, from the settings to its end;
  // every failure ends in a box, none leaves this function. A press during
  // a run does nothing.
  void Press();
  bool Running() const { return running_; }
  // A close asked for: true when the window may close now; false during a
  // run, whose end then closes the window (through CloseWindow).
  bool MayClose();

  // The run starts: the button is disabled for the whole run.
  void RunStarting();
  // A close asked for during the run: before the purge, the run is asked to
  // stop; after it, the caption says that the program ends with the import,
  // at once and at every later step. Asking again changes nothing.
  void CloseDeferred();

  void StepStarted(const std::string& caption) override;
  void RecordsToWalk(int32_t count) override;
  void RecordDone() override;
  void Busy() override { Pump(); }
  // Listed in the success or error box; the window shows nothing as they come.
  void RecordDropped(const std::string&, const std::string&) override {}
  void StockZeroed(const std::string&, const std::string&) override {}
  void RunEnded(const RunEnd& end) override;
  // A close asked for before the purge began.
  bool StopRequested() override { return closing_ && !purge_begun_; }

 private:
  void Pump();
  // The box's text with the saver's sentence about the report.
  std::string WithReport(const RunEnd& end);

  RunWindow& window_;
  SettingsSource settings_;
  RunLauncher launcher_;
  ReportSaver save_report_;
  PaceClock clock_;
  std::chrono::steady_clock::time_point last_pump_{};
  std::string caption_;
  bool running_ = false;
  bool closing_ = false;
  bool purge_begun_ = false;
};

// What the caption adds once a close waits for the run.
inline constexpr const char* kClosingNote = " (fecha ao terminar a importação)";
// The caption while a close before the purge stops the run.
inline constexpr const char* kStoppingCaption = "Parando: nada será apagado...";
// The caption after a failure's box when the button stays disabled, and
// after one that changed nothing.
inline constexpr const char* kStoppedCaption = "Importação parada: veja o relatório e feche o programa";
inline constexpr const char* kUnchangedCaption = "Nada foi alterado: corrija e importe de novo";

}  // namespace sorvan::gui
