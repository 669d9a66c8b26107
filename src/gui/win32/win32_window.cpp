#include "gui/win32/win32_window.h"

#include <algorithm>

#include "core/program_title.h"
#include "gui/win32/dpi.h"
#include "gui/win32/wide_text.h"
#include "gui/window_layout.h"

namespace sorvan::gui::win32 {
namespace {

constexpr wchar_t kClassName[] = L"TFrmImportacaoSorvan";
constexpr COLORREF kNavy = RGB(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);

// A single fixed border, the system menu and the close button only.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;

enum ControlId { kLabel1 = 101, kGauge1, kLabel2, kEdit1, kButton1 };

HFONT LegacyFont(int pixels, bool bold) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     Widen(layout::kFontFace).c_str());
}

// A child control whose text is `utf8`.
HWND Control(HWND parent, const wchar_t* window_class, const char* utf8, DWORD style, DWORD ex_style, int id) {
  return CreateWindowExW(ex_style, window_class, Widen(utf8).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// How many other windows of the program are open on this desktop (any
// process's): windows of this class but `self`, shown.
int OtherWindowsOpen(HWND self) {
  int count = 0;
  for (HWND other = FindWindowExW(nullptr, nullptr, kClassName, nullptr); other != nullptr;
       other = FindWindowExW(nullptr, other, kClassName, nullptr)) {
    if (other != self && IsWindowVisible(other)) ++count;
  }
  return count;
}

}  // namespace

Win32Window::Win32Window(SettingsSource settings, RunLauncher launcher, ReportSaver save_report)
    : protocol_(*this, std::move(settings), std::move(launcher), std::move(save_report)),
      program_title_(Widen(ProgramTitle())),
      taskbar_(program_title_) {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32Window::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  // Owned by the taskbar button's window, so it has no button of its own.
  CreateWindowExW(kExStyle, kClassName, Widen(layout::kWindowCaption).c_str(), kStyle, 0, 0, layout::kClientWidth,
                  layout::kClientHeight, taskbar_.Handle(), nullptr, GetModuleHandleW(nullptr), this);
  taskbar_.SetMainWindow(hwnd_);
  CreateControls();
  ApplyLayout(DpiOf(hwnd_));
}

Win32Window::~Win32Window() {
  on_closed = nullptr;
  taskbar_.Destroy();
  DeleteFonts();
}

void Win32Window::CreateControls() {
  // Created in tab order: Edit1 before Button1.
  label1_ = Control(hwnd_, L"STATIC", layout::kReadyCaption, SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, kLabel1);
  gauge1_ = std::make_unique<Gauge>(hwnd_, kGauge1);
  label2_ = Control(hwnd_, L"STATIC", layout::kFolderLabel, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, kLabel2);
  edit1_ =
      Control(hwnd_, L"EDIT", layout::kDefaultFolder, WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, kEdit1);
  button1_ = Control(hwnd_, L"BUTTON", layout::kButtonText, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton1);
  last_focus_ = edit1_;
}

void Win32Window::DeleteFonts() {
  for (HFONT* font : {&window_font_, &caption_font_, &bold_font_, &fitted_caption_font_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

void Win32Window::ApplyLayout(UINT dpi) {
  if (!hwnd_) return;
  dpi_ = dpi;
  const auto place = [dpi](HWND control, const layout::Place& at) {
    SetWindowPos(control, nullptr, Scaled(at.left, dpi), Scaled(at.top, dpi), Scaled(at.width, dpi),
                 Scaled(at.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(label1_, layout::kLabel1);
  place(gauge1_->Handle(), layout::kGauge1);
  place(label2_, layout::kLabel2);
  place(edit1_, layout::kEdit1);
  place(button1_, layout::kButton1);

  // New fonts first, then the old ones go once no control uses them.
  const HFONT old_fonts[] = {window_font_, caption_font_, bold_font_};
  window_font_ = LegacyFont(Scaled(layout::kSmallFontPixels, dpi), false);
  caption_font_ = LegacyFont(Scaled(layout::kCaptionFontPixels, dpi), true);
  bold_font_ = LegacyFont(Scaled(layout::kSmallFontPixels, dpi), true);
  SendMessageW(label1_, WM_SETFONT, reinterpret_cast<WPARAM>(caption_font_), TRUE);
  SendMessageW(label2_, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), TRUE);
  SendMessageW(edit1_, WM_SETFONT, reinterpret_cast<WPARAM>(window_font_), TRUE);
  SendMessageW(button1_, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), TRUE);
  gauge1_->SetFont(window_font_);
  for (HFONT font : old_fonts) {
    if (font) DeleteObject(font);
  }

  SizeClientArea({Scaled(layout::kClientWidth, dpi), Scaled(layout::kClientHeight, dpi)});
  FitCaption();
}

void Win32Window::FitCaption() {
  // A caption wider than the label would lose both its ends: its font
  // shrinks instead, down to the window's small font.
  const std::wstring text = Widen(WindowText(label1_));
  RECT label;
  GetClientRect(label1_, &label);
  const int room = label.right - label.left - 4;
  int pixels = Scaled(layout::kCaptionFontPixels, dpi_);
  const int smallest = std::min(pixels, Scaled(8, dpi_));
  HFONT font = caption_font_;
  HFONT made = nullptr;
  const HDC dc = GetDC(label1_);
  for (;;) {
    const HGDIOBJ before = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, before);
    if (size.cx <= room || pixels <= smallest) break;
    if (made) DeleteObject(made);
    made = LegacyFont(--pixels, true);
    font = made;
  }
  ReleaseDC(label1_, dc);
  SendMessageW(label1_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (fitted_caption_font_) DeleteObject(fitted_caption_font_);
  fitted_caption_font_ = made;
}

void Win32Window::SizeClientArea(SIZE client) {
  // The frame is drawn at the dpi of the window's monitor, which may still
  // differ from the layout's while a move between monitors is under way.
  SIZE outer = WindowSizeFor(client, kStyle, kExStyle, DpiOf(hwnd_));
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the system's frame turns out other than computed, the difference
  // is made up once.
  RECT now;
  GetClientRect(hwnd_, &now);
  if (now.right != client.cx || now.bottom != client.cy) {
    outer.cx += client.cx - now.right;
    outer.cy += client.cy - now.bottom;
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Window::Show() {
  if (!hwnd_) return;
  // Centred on the work area (the screen less the taskbar) of the window's
  // monitor, moved right and down for each other window of the program open.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT frame;
  GetWindowRect(hwnd_, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const RECT& work = monitor.rcWork;
  const int offset = OtherWindowsOpen(hwnd_) * Scaled(layout::kOpenWindowOffset, DpiOf(hwnd_));
  SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2 + offset,
               work.top + (work.bottom - work.top - height) / 2 + offset, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  taskbar_.Show();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(edit1_);
}

std::string Win32Window::FolderText() const { return WindowText(edit1_); }

void Win32Window::Button1Click() { protocol_.Press(); }

void Win32Window::Dispatch(MSG& message) {
  if (hwnd_ && IsDialogMessageW(hwnd_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Win32Window::SetButtonEnabled(bool enabled) {
  // A disabled control cannot keep the keyboard focus: it goes to the folder.
  if (!enabled && GetFocus() == button1_) SetFocus(edit1_);
  EnableWindow(button1_, enabled ? TRUE : FALSE);
}

void Win32Window::SetCaption(const std::string& caption) {
  SetWindowTextW(label1_, Widen(caption).c_str());
  FitCaption();
}

void Win32Window::GaugeSetProgress(int32_t value) { gauge1_->SetProgress(value); }
void Win32Window::GaugeSetMaxValue(int32_t value) { gauge1_->SetMaxValue(value); }
void Win32Window::GaugeAddProgress(int32_t step) { gauge1_->AddProgress(step); }

void Win32Window::ProcessEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
      return;
    }
    Dispatch(message);
  }
}

void Win32Window::ShowMessage(const std::string& text) { ShowBox(text, 0); }

void Win32Window::ShowError(const std::string& text) { ShowBox(text, MB_ICONERROR); }

void Win32Window::ShowBox(const std::string& text, UINT icon) {
  MessageBoxW(hwnd_, Widen(text).c_str(), program_title_.c_str(), MB_OK | icon);
}

void Win32Window::CloseWindow() {
  if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Win32Window::ShowReadyAgain() {
  SetCaption(layout::kReadyCaption);
  gauge1_->SetProgress(0);
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
  return window->OnMessage(message, wparam, lparam);
}

LRESULT Win32Window::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_COMMAND:
      // Only a click on Button1: Enter and Escape in Edit1 come as IDOK and
      // IDCANCEL and start nothing. A program may still click a disabled
      // button (BM_CLICK); that starts nothing either.
      if (LOWORD(wparam) == kButton1 && HIWORD(wparam) == BN_CLICKED && IsWindowEnabled(button1_)) Button1Click();
      return 0;
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lparam);
      if (control != label1_ && control != label2_) break;
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, kNavy);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // The control that had the keyboard focus gets it back.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) last_focus_ = focus;
      } else if (last_focus_ && IsWindowEnabled(last_focus_)) {
        SetFocus(last_focus_);
        return 0;
      }
      break;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(window_font_);  // the window's own font, as a dialog answers
    case WM_DPICHANGED: {
      ApplyLayout(HIWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (!protocol_.MayClose()) return 0;  // closed once the run has returned
      taskbar_.Destroy();                   // destroys this window first
      return 0;
    case WM_NCDESTROY: {
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      if (on_closed) on_closed();
      return result;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace sorvan::gui::win32
