/*
 * Looks up the system's dpi functions by name at run time and falls back to older calls where a
 * name is missing or a call fails. Awareness is set first, since it decides what the later queries
 * report. A dpi from DpiOf then feeds Scaled for lengths and WindowSizeFor for outer window sizes.
 */
#include "gui/win32/dpi.h"

#include <cmath>

namespace sorvan::gui::win32 {
namespace {

// A function of a system library, or null where the system lacks it.
template <typename Function>
Function Lookup(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  // A library loaded here is not released, so the returned pointer stays valid for the static
  // caches below.
  if (!module) module = LoadLibraryW(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Declared here rather than taken from the SDK headers, which offer them only
// for newer target versions.
using SetContextFunction = BOOL(WINAPI*)(HANDLE context);
using SetAwarenessFunction = HRESULT(WINAPI*)(int awareness);
using SetAwareFunction = BOOL(WINAPI*)();
using DpiForWindowFunction = UINT(WINAPI*)(HWND window);
using AdjustForDpiFunction = BOOL(WINAPI*)(RECT* rect, DWORD style, BOOL menu, DWORD ex_style, UINT dpi);

const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;

}  // namespace

// Tries the newest call first and stops at the first success; the result of the last one is
// ignored.
void BecomeDpiAware() {
  if (auto set_context = Lookup<SetContextFunction>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (set_context(kPerMonitorAwareV2)) return;
  }
  if (auto set_awareness = Lookup<SetAwarenessFunction>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware))) return;
  }
  if (auto set_aware = Lookup<SetAwareFunction>(L"user32.dll", "SetProcessDPIAware")) set_aware();
}

UINT DpiOf(HWND window) {
  static const auto dpi_for_window = Lookup<DpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (dpi_for_window && window) {
    // Zero means the call failed, so the screen's dpi is used instead.
    if (const UINT dpi = dpi_for_window(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

// 494 at 120 dpi gives 617.5, which lround takes to 618.
int Scaled(int length_at_96, UINT dpi) {
  return static_cast<int>(std::lround(length_at_96 * static_cast<double>(dpi) / kDefaultDpi));
}

SIZE WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
  static const auto adjust_for_dpi = Lookup<AdjustForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  if (!adjust_for_dpi || !adjust_for_dpi(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  // The frame extends the rectangle to negative left and top, hence the differences.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace sorvan::gui::win32
