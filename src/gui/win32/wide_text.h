// Text between the program (UTF-8 everywhere) and the Windows API (UTF-16).
// Invalid UTF-8 or unpaired surrogates become U+FFFD. Pure functions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sorvan::gui::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of a window (a control's text, a window's caption), UTF-8.
std::string WindowText(HWND window);

}  // namespace sorvan::gui::win32
