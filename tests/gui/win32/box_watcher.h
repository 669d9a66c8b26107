// BoxWatcher: answers the message boxes the window shows, so a test can
// click Button1 and get control back. It runs in a thread of its own while
// the window's thread sits in the box's modal loop: it polls for a visible
// message box of that thread, records what the box shows (title, text,
// buttons, icon) and whether Button1 was enabled meanwhile, runs an optional
// action while the box is up (a screenshot, a close request), and presses
// OK. It stops after `boxes` boxes or after the time-out; the destructor
// waits for it. Create it before the click, in the window's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvan::gui::win32::testing {

struct SeenBox {
  std::string title;
  std::string text;
  int buttons = 0;               // visible push buttons
  std::string first_button;      // the first button's text
  bool icon = false;             // an icon is shown
  bool button1_enabled = false;  // the window's Button1, while the box was up
};

class BoxWatcher {
 public:
  // Runs in the watcher's thread with the box's handle, before OK is pressed.
  using WhileUp = std::function<void(HWND box)>;
  BoxWatcher(HWND button1, int boxes = 1, WhileUp while_up = {}, int timeout_ms = 20000);
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // What the boxes showed, in order; complete once the boxes were answered.
  std::vector<SeenBox> Seen() const;

 private:
  void Watch();

  DWORD ui_thread_;
  HWND button1_;
  int boxes_;
  WhileUp while_up_;
  int timeout_ms_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

// The visible message box of the given thread, or null.
HWND FindMessageBox(DWORD thread);

}  // namespace sorvan::gui::win32::testing
