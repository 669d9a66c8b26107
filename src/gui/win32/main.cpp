// Program start on Windows: per-monitor dpi awareness, the main window
// shown, and the message loop until the window is closed.
#include <windows.h>

#include "gui/win32/dpi.h"
#include "gui/win32/win32_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  sorvan::gui::win32::BecomeDpiAware();
  sorvan::gui::win32::Win32Window window;
  window.on_closed = [] { PostQuitMessage(0); };
  window.Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) window.Dispatch(message);
  return static_cast<int>(message.wParam);
}
