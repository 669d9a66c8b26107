// What the window tests read from real Win32 windows: a control's place in
// its parent's client area, its font, the text colour its parent gives it,
// a picture of a control's client area, and a pass of the thread's message
// queue through the window's own Dispatch.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gui/win32/win32_window.h"

namespace sorvan::gui::win32::testing {

// A control's rectangle in its parent's client coordinates.
RECT PlaceIn(HWND control);
bool SameRect(const RECT& a, const RECT& b);
std::string Describe(const RECT& rect);  // "left,top widthxheight"

// The font a control draws with (WM_GETFONT).
LOGFONTW FontOf(HWND control);
std::wstring FaceOf(const LOGFONTW& font);

// The text colour the window's WM_CTLCOLORSTATIC gives a static control.
COLORREF StaticTextColour(HWND window, HWND control);

// A picture of a control's client area as it paints itself (WM_PRINTCLIENT).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture PrintedClient(HWND control);
// The same area as it is on the screen now (read back from the window's DC).
Picture OnScreen(HWND control);

// Pumps the thread's pending messages through `window.Dispatch` for at
// least `milliseconds`.
void Pump(Win32Window& window, int milliseconds = 50);

}  // namespace sorvan::gui::win32::testing
