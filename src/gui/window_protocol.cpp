#include "gui/window_protocol.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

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

void WindowProtocol::Press() {
  if (running_) return;
  running_ = true;
  closing_ = false;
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
  caption_.clear();
  window_.SetButtonEnabled(false);
}

void WindowProtocol::CloseDeferred() {
  if (closing_) return;
  closing_ = true;
  // Shown by the pass of the event loop this request came through.
  window_.SetCaption(caption_ + kClosingNote);
}

void WindowProtocol::StepStarted(const std::string& caption) {
  caption_ = caption;
  window_.SetCaption(closing_ ? caption + kClosingNote : caption);
}

void WindowProtocol::RecordsToWalk(int32_t count) {
  // The position is reset before the maximum is set.
  window_.GaugeSetProgress(0);
  window_.GaugeSetMaxValue(count);
  window_.ProcessEvents();
}

void WindowProtocol::RecordDone() {
  window_.GaugeAddProgress(1);
  window_.ProcessEvents();
}

void WindowProtocol::RunEnded(const RunEnd& end) {
  switch (end.outcome) {
    case RunOutcome::kConnectFailed:
      window_.SetButtonEnabled(true);
      window_.ShowMessage(end.text);
      return;
    case RunOutcome::kSuccess:
      window_.ShowMessage(end.text);
      window_.CloseWindow();
      return;
    case RunOutcome::kVerified:
    case RunOutcome::kNotRun: window_.SetButtonEnabled(true); return;
    case RunOutcome::kFailed:
    case RunOutcome::kInterrupted:
      window_.ShowError(end.text);
      // A refusal that changed nothing protects nothing by keeping the
      // button disabled: the operator may correct the cause and press again.
      if (end.changed_nothing) {
        window_.SetButtonEnabled(true);
        window_.ShowReadyAgain();
      }
      return;
  }
}

}  // namespace sorvan::gui
