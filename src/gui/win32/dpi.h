// Dots per inch on Windows. The program lays its window out for 96 dpi and
// scales every position, size and font height by the dpi of the monitor the
// window is on. BecomeDpiAware makes the process per-monitor aware where the
// system allows it (per-monitor v2 from Windows 10 1703, per-monitor on 8.1,
// system-wide from Vista), so the system does not stretch the window's
// pixels. The newer functions are looked up at run time, so the program
// starts on systems without them too.
#pragma once

#include <windows.h>

namespace sorvan::gui::win32 {

inline constexpr UINT kDefaultDpi = 96;

// Call before the first window is created.
void BecomeDpiAware();

// The dpi of the monitor the window is on (the system's dpi where the system
// cannot tell per monitor).
UINT DpiOf(HWND window);

// A length of the 96-dpi layout at `dpi`, rounded to the nearest pixel.
int Scaled(int length_at_96, UINT dpi);

// The outer size of a window whose client area is `client` at `dpi`.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace sorvan::gui::win32
