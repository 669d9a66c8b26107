#include "gui/win32/taskbar_owner.h"

namespace sorvan::gui::win32 {
namespace {
constexpr wchar_t kClassName[] = L"SorvanTaskbarOwner";
}  // namespace

TaskbarOwner::TaskbarOwner(const std::wstring& title) {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &TaskbarOwner::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  // No caption and no size: nothing of it is drawn. WS_SYSMENU gives the
  // taskbar button its menu (Close); WS_EX_APPWINDOW asks for the button.
  CreateWindowExW(WS_EX_APPWINDOW, kClassName, title.c_str(), WS_POPUP | WS_SYSMENU, 0, 0, 0, 0, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
}

TaskbarOwner::~TaskbarOwner() { Destroy(); }

void TaskbarOwner::Show() {
  if (hwnd_) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void TaskbarOwner::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK TaskbarOwner::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<TaskbarOwner*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* owner = reinterpret_cast<TaskbarOwner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!owner) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        // The taskbar button was pressed: bring up what the operator last
        // used (a message box when one is up).
        const HWND last = GetLastActivePopup(hwnd);
        const HWND target = last && last != hwnd ? last : owner->main_window_;
        if (target && IsWindowVisible(target)) SetActiveWindow(target);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          if (owner->main_window_) PostMessageW(owner->main_window_, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_SIZE:
        case SC_MOVE: return 0;  // the main window has a fixed size and no minimize box
      }
      break;
    case WM_CLOSE:
      if (owner->main_window_) PostMessageW(owner->main_window_, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCDESTROY:
      owner->hwnd_ = nullptr;
      owner->main_window_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace sorvan::gui::win32
