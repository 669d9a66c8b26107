/*
 * Draws a percentage bar in a child window whose numbers come from the model. Each setter passes
 * the model's answer on whether a repaint is needed to RepaintIf, which updates the window text
 * and invalidates the control. Procedure finds its object through the window's user data, stored
 * at WM_NCCREATE, and has Draw render either into an off-screen bitmap or into a device context
 * supplied by the caller.
 */
#include "gui/win32/win32_gauge.h"

#include <string>

#include "gui/window_layout.h"

namespace sorvan::gui::win32 {
namespace {

constexpr wchar_t kClassName[] = L"SorvanGauge";
constexpr COLORREF kBar = RGB(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kFrame = RGB(0, 0, 0);

void Fill(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// The percentage in `colour`, centred in `inner`, drawn only inside `clip`.
void DrawPercent(HDC dc, const std::wstring& text, const RECT& inner, const RECT& clip, COLORREF colour) {
  // The bar is empty at 0 per cent and the rest at 100, so one of the two copies is then skipped.
  if (clip.right <= clip.left) return;
  // The saved state brings back the old clip region. IntersectClipRect can only shrink it, so
  // without the restore the second copy would be clipped to nothing.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetTextColor(dc, colour);
  RECT area = inner;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RestoreDC(dc, saved);
}

}  // namespace

Gauge::Gauge(HWND parent, int id) {
  // The static initialiser registers the class once per process, at the first gauge.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Gauge::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  // Procedure sets hwnd_ while this call runs, from the `this` passed last. The size stays zero
  // until the parent places the control.
  CreateWindowExW(0, kClassName, L"0%", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
}

void Gauge::SetMaxValue(int32_t value) { RepaintIf(model_.SetMaxValue(value)); }
void Gauge::SetProgress(int32_t value) { RepaintIf(model_.SetProgress(value)); }
void Gauge::AddProgress(int32_t step) { RepaintIf(model_.AddProgress(step), false); }

void Gauge::SetFont(HFONT font) {
  font_ = font;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// Once the window is gone the model still takes new values, but nothing is drawn. Without `now`,
// several invalidations before the next WM_PAINT merge into one paint.
void Gauge::RepaintIf(bool needed, bool now) {
  if (!needed || !hwnd_) return;
  const std::wstring text = std::to_wstring(model_.PercentDone()) + L"%";
  SetWindowTextW(hwnd_, text.c_str());
  InvalidateRect(hwnd_, nullptr, FALSE);
  if (now) UpdateWindow(hwnd_);
}

void Gauge::Draw(HDC dc, const RECT& area) const {
  HBRUSH frame = CreateSolidBrush(kFrame);
  FrameRect(dc, &area, frame);
  DeleteObject(frame);

  const RECT inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  const int percent = model_.PercentDone();
  // Integer division rounds down: an inner width of 201 at 37 per cent gives a bar of 74 pixels
  // and leaves 127 for the rest.
  const int bar_width = (inner.right - inner.left) * percent / 100;
  const RECT bar{inner.left, inner.top, inner.left + bar_width, inner.bottom};
  const RECT rest{inner.left + bar_width, inner.top, inner.right, inner.bottom};
  Fill(dc, rest, kBackground);
  Fill(dc, bar, kBar);

  // The text twice, each copy clipped to the part it contrasts with.
  const std::wstring text = std::to_wstring(percent) + L"%";
  const HGDIOBJ old_font = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  DrawPercent(dc, text, inner, rest, kBar);
  DrawPercent(dc, text, inner, bar, kBackground);
  // The context belongs to the caller, so its own font goes back in.
  if (old_font) SelectObject(dc, old_font);
}

LRESULT CALLBACK Gauge::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<Gauge*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* gauge = reinterpret_cast<Gauge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!gauge) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND: return 1;  // Draw covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT area;
      GetClientRect(hwnd, &area);
      // Drawn off screen first, so the text never flickers over the bar.
      HDC buffer = CreateCompatibleDC(dc);
      // Made from the window's context, because a new memory context holds a monochrome bitmap and
      // would yield another one.
      HBITMAP bitmap = CreateCompatibleBitmap(dc, area.right, area.bottom);
      const HGDIOBJ old_bitmap = SelectObject(buffer, bitmap);
      gauge->Draw(buffer, area);
      BitBlt(dc, 0, 0, area.right, area.bottom, buffer, 0, 0, SRCCOPY);
      // The bitmap must be out of the context before it is deleted.
      SelectObject(buffer, old_bitmap);
      DeleteObject(bitmap);
      DeleteDC(buffer);
      EndPaint(hwnd, &paint);
      ++gauge->paint_count_;
      return 0;
    }
    // Draws straight into the caller's context and leaves paint_count_ alone, as nothing reaches
    // the screen here.
    case WM_PRINTCLIENT: {
      RECT area;
      GetClientRect(hwnd, &area);
      gauge->Draw(reinterpret_cast<HDC>(wparam), area);
      return 0;
    }
    case WM_NCDESTROY: gauge->hwnd_ = nullptr; break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace sorvan::gui::win32
