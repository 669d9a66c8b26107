#include "gui/window_protocol.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/report_files.h"
#include "core/platform.h"

namespace sorvan::gui {

Settings ProgramSettings() {
  std::error_code error;
  return LoadSettings(ProgramFolder(), ProcessEnvironment, std::filesystem::current_path(error));
}

RunLauncher ImportRunLauncher() {
  auto run = std::make_shared<std::unique_ptr<ImportRun>>();
  return [run](const RunInputs& inputs, RunObserver& observer) {
    if (!*run) *run = std::make_unique<ImportRun>(observer);
    (*run)->Execute(inputs);
  };
}

ReportSaver ProgramFolderReports() {
  return [](const RunReport& report) {
    std::error_code error;
    return SaveReport(report, {ProgramFolder() / "relatorios", std::filesystem::temp_directory_path(error)});
  };
}

void WindowProtocol::Press() {
  if (running_) return;
  running_ = true;
  closing_ = false;
  purge_begun_ = false;
  try {
    // Read again at every press: a settings file corrected after a failed
    // connect takes effect without restarting the program.
    const RunInputs inputs{settings_(), window_.FolderText(), false};
    RunStarting();
    launcher_(inputs, *this);
  } catch (const std::exception& e) {
    window_.ShowError(WithFullStop(e.what()));
  } catch (...) {
    window_.ShowError("Erro desconhecido.");
  }
  running_ = false;
  if (closing_) window_.CloseWindow();
}

bool WindowProtocol::MayClose() {
  if (!running_) return true;
  // The run is on the stack below the close request: the window closes once
  // it has returned, and says so meanwhile.
  CloseDeferred();
  return false;
}

void WindowProtocol::RunStarting() {
  closing_ = false;
  purge_begun_ = false;
  caption_.clear();
  last_pump_ = clock_();
  window_.SetButtonEnabled(false);
}

void WindowProtocol::CloseDeferred() {
  if (closing_) return;
  closing_ = true;
  // Shown by the pass of the event loop this request came through. Before
  // the purge the run stops at its next record or check (StopRequested).
  window_.SetCaption(purge_begun_ ? caption_ + kClosingNote : kStoppingCaption);
}

void WindowProtocol::StepStarted(const std::string& caption) {
  caption_ = caption;
  if (caption == kPurgeCaption) purge_begun_ = true;
  if (closing_ && !purge_begun_) return;  // still "stopping"
  window_.SetCaption(closing_ ? caption + kClosingNote : caption);
}

void WindowProtocol::Pump() {
  last_pump_ = clock_();
  window_.ProcessEvents();
}

void WindowProtocol::RecordsToWalk(int32_t count) {
  // The position is reset before the maximum is set.
  window_.GaugeSetProgress(0);
  window_.GaugeSetMaxValue(count);
  Pump();
}

void WindowProtocol::RecordDone() {
  window_.GaugeAddProgress(1);
  // A pass of the event loop per record would cost more than the record.
  if (clock_() - last_pump_ >= kEventPace) Pump();
}

std::string WindowProtocol::WithReport(const RunEnd& end) {
  if (!save_report_ || end.report == nullptr) return end.text;
  const std::string sentence = save_report_(*end.report);
  return sentence.empty() ? end.text : end.text + "\n\n" + sentence;
}

void WindowProtocol::RunEnded(const RunEnd& end) {
  switch (end.outcome) {
    case RunOutcome::kConnectFailed:
      window_.SetButtonEnabled(true);
      window_.ShowMessage(end.text);
      return;
    case RunOutcome::kSuccess:
      window_.ShowMessage(WithReport(end));
      window_.CloseWindow();
      return;
    case RunOutcome::kVerified:
    case RunOutcome::kNotRun: window_.SetButtonEnabled(true); return;
    case RunOutcome::kFailed:
    case RunOutcome::kInterrupted:
      window_.ShowError(WithReport(end));
      // A refusal that changed nothing protects nothing by keeping the
      // button disabled: the operator may correct the cause and press again.
      if (end.changed_nothing) {
        window_.SetButtonEnabled(true);
        window_.ShowReadyAgain();
        window_.SetCaption(kUnchangedCaption);
      } else {
        // The button stays off: the caption says the run is over.
        window_.SetCaption(kStoppedCaption);
      }
      return;
  }
}

}  // namespace sorvan::gui
