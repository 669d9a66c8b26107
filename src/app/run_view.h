// RunView: everything the import run asks of its front end — the import
// button, the folder text, the stage captions and gauge, the event pump,
// modal boxes, closing. The Qt window, the console and the test fake each
// implement it. Texts are UTF-8.
#pragma once

#include <string>

#include "stages/stage_progress.h"

namespace sorvan {

class RunView : public stages::StageProgress {
 public:
  virtual void SetButtonEnabled(bool enabled) = 0;
  // The legacy folder as typed (Edit1).
  virtual std::string FolderText() const = 0;
  // A modal box with the text, one OK button and no icon; returns when dismissed.
  virtual void ShowMessage(const std::string& text) = 0;
  // The general failure handler's box: error icon, one OK button.
  virtual void ShowError(const std::string& text) = 0;
  virtual void CloseWindow() = 0;
  // The run was refused without changing anything in the target (a check
  // before the purge, an import undone whole): back to how the front end
  // was before the press (the window's "Importação de Dados" and an empty
  // gauge), ready for another press. Called after the error box.
  virtual void ShowReadyAgain() {}
  // Whether the operator asked the run to stop; asked after every record.
  // The window never asks (a close request waits for the run).
  virtual bool StopRequested() const { return false; }
  // Values left out of a display form go to the run's report only.
  void ValueLeftOut(std::string_view, std::string_view, std::string_view, std::string_view) override {}
};

}  // namespace sorvan
