/*
 * Writes the rectangle that encloses the given windows to a request file, then looks every 20 ms
 * for the picture, returning normally after 20 seconds even without one.
 */
#include "screen_shots.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvan::gui::win32::testing {

void ScreenShot(const std::string& name, bool pump, std::initializer_list<HWND> windows) {
  const wchar_t* folder = _wgetenv(L"SORVAN_SHOTS_DIR");
  if (!folder || !*folder) return;
  const std::filesystem::path request = std::filesystem::path(folder) / (name + ".request");
  const std::filesystem::path picture = std::filesystem::path(folder) / (name + ".png");
  RECT area{};
  for (HWND window : windows) {
    RECT rect;
    // UnionRect ignores an empty rectangle, so the zeroed area does not pull the result towards
    // 0,0.
    if (window && GetWindowRect(window, &rect)) UnionRect(&area, &area, &rect);
  }
  // The temporary stream closes at the end of this statement, so the request is written out before
  // the wait begins.
  std::ofstream(request) << area.left << ' ' << area.top << ' ' << area.right - area.left << ' '
                         << area.bottom - area.top << '\n';
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(picture) && std::chrono::steady_clock::now() < deadline) {
    if (pump) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace sorvan::gui::win32::testing
