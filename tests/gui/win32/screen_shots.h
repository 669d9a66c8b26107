// ScreenShot: asks the script that runs the tests (tests/gui/win32_window.sh)
// for a picture of the screen, and waits until it is taken. The folder comes
// from SORVAN_SHOTS_DIR (a Windows path); without it nothing is asked. The
// request is the file NAME.request, holding the screen rectangle of the
// windows to show ("left top width height", for a cropped copy); the picture
// is NAME.png. While waiting, the
// calling thread's messages are pumped when `pump` is true (the window's
// thread, so it paints), left alone otherwise (a box watcher's thread).
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace sorvan::gui::win32::testing {

void ScreenShot(const std::string& name, bool pump, std::initializer_list<HWND> windows);

}  // namespace sorvan::gui::win32::testing
