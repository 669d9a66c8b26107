#include "gui/window_protocol.h"

namespace sorvan::gui {

void WindowProtocol::RunStarting() {
  closing_ = false;
  caption_.clear();
  window_.SetButtonEnabled(false);
}

void WindowProtocol::CloseDeferred() {
  if (closing_) return;
  closing_ = true;
  window_.SetCaption(caption_ + kClosingNote);
  window_.ProcessEvents();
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
    case RunOutcome::kNotRun:
      window_.SetButtonEnabled(true);
      return;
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
