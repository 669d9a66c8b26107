/*
 * Reads back what a window and its controls really show: places, fonts, text colours and pixels.
 * Pictures are drawn or copied into a Canvas, whose memory is then turned into COLORREF values.
 * Pump runs the thread's messages through the window's Dispatch, so posted input takes effect
 * before a test looks.
 */
#include "window_probe.h"

#include <chrono>
#include <thread>

namespace sorvan::gui::win32::testing {
namespace {

// A 32-bit top-down bitmap whose bits can be read, selected into a memory DC.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    // The bitmap must leave the DC first, since a selected bitmap cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  Picture Read() const {
    // GDI may batch drawing calls; without the flush the memory could lack the last ones.
    GdiFlush();
    Picture picture{width_, height_, {}};
    const auto* bits = static_cast<const DWORD*>(bits_);
    for (int i = 0; i < width_ * height_; ++i) {
      const DWORD bgr = bits[i];
      // The bitmap holds red in the high byte, COLORREF in the low one: 0x112233 becomes 0x332211.
      picture.pixels.push_back(RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF));
    }
    return picture;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace

RECT PlaceIn(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
         "x" + std::to_string(rect.bottom - rect.top);
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A control on the system font answers null, which leaves the result all zero.
  if (handle) GetObjectW(handle, sizeof font, &font);
  return font;
}

std::wstring FaceOf(const LOGFONTW& font) { return font.lfFaceName; }

COLORREF StaticTextColour(HWND window, HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A marker colour: getting it back means the window set no text colour.
  SetTextColor(dc, RGB(1, 2, 3));
  SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  const COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

Picture PrintedClient(HWND control) {
  RECT area;
  GetClientRect(control, &area);
  Canvas canvas(area.right, area.bottom);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  return canvas.Read();
}

Picture OnScreen(HWND control) {
  RECT area;
  GetClientRect(control, &area);
  Canvas canvas(area.right, area.bottom);
  HDC screen = GetDC(control);
  BitBlt(canvas.Dc(), 0, 0, area.right, area.bottom, screen, 0, 0, SRCCOPY);
  ReleaseDC(control, screen);
  return canvas.Read();
}

// The queue is emptied at least once, even for 0 milliseconds, and for all windows of this thread.
void Pump(Win32Window& window, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window.Dispatch(message);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
}

}  // namespace sorvan::gui::win32::testing
