// TaskbarOwner: the program's button on the taskbar, titled with the
// program's title ("Importacaosorvan", core/program_title.h) while the main
// window keeps its own caption. It is a top-level window of no size, shown
// but never seen, that owns the main window: an owned window gets no taskbar
// button of its own. It passes on what the taskbar asks of it: activation
// goes to the window last active under it (the main window, or the message
// box over it), and Close from the button's menu is a close request to the
// main window. Destroying it destroys the main window first.
#pragma once

#include <windows.h>

#include <string>

namespace sorvan::gui::win32 {

class TaskbarOwner {
 public:
  explicit TaskbarOwner(const std::wstring& title);
  ~TaskbarOwner();
  TaskbarOwner(const TaskbarOwner&) = delete;
  TaskbarOwner& operator=(const TaskbarOwner&) = delete;

  HWND Handle() const { return hwnd_; }

  // The window that receives the close requests; set once it exists.
  void SetMainWindow(HWND main_window) { main_window_ = main_window; }

  // Puts the button on the taskbar.
  void Show();

  // Destroys the owner and so the main window (idempotent).
  void Destroy();

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  HWND main_window_ = nullptr;
};

}  // namespace sorvan::gui::win32
