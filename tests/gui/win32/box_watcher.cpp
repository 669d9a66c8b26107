/*
 * Polls for a visible dialog from a second thread, because the thread that shows the box is held
 * in its modal loop. For each new box, Watch gathers the child controls through AddChild, stores a
 * SeenBox under the mutex, runs the optional action and then posts OK. Seen copies the list under
 * the same mutex, so a test may call it while the watcher is still running.
 */
#include "box_watcher.h"

#include <chrono>

#include "gui/win32/wide_text.h"

namespace sorvan::gui::win32::testing {
namespace {

constexpr wchar_t kDialogClass[] = L"#32770";

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Children {
  std::vector<HWND> buttons;
  std::vector<HWND> icons;
  std::vector<HWND> texts;
};

BOOL CALLBACK AddChild(HWND child, LPARAM context) {
  auto* children = reinterpret_cast<Children*>(context);
  if (!IsWindowVisible(child)) return TRUE;
  const std::wstring window_class = ClassOf(child);
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if (_wcsicmp(window_class.c_str(), L"Button") == 0) {
    children->buttons.push_back(child);
  } else if (_wcsicmp(window_class.c_str(), L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // A static control of icon type counts only if it holds an image.
      if (SendMessageW(child, STM_GETICON, 0, 0) != 0) children->icons.push_back(child);
    } else {
      children->texts.push_back(child);
    }
  }
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM context) {
  if (IsWindowVisible(window) && ClassOf(window) == kDialogClass) {
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindMessageBox(DWORD thread) {
  HWND box = nullptr;
  EnumThreadWindows(thread, FindBox, reinterpret_cast<LPARAM>(&box));
  return box;
}

// The thread id is taken here, in the creating thread. thread_ is declared last, so Watch starts
// only once the other members, the mutex and the list included, are built.
BoxWatcher::BoxWatcher(HWND button1, int boxes, WhileUp while_up, int timeout_ms)
    : ui_thread_(GetCurrentThreadId()),
      button1_(button1),
      boxes_(boxes),
      while_up_(std::move(while_up)),
      timeout_ms_(timeout_ms),
      thread_([this] { Watch(); }) {}

BoxWatcher::~BoxWatcher() {
  stop_ = true;
  thread_.join();
}

std::vector<SeenBox> BoxWatcher::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void BoxWatcher::Watch() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
  int answered = 0;
  HWND last_box = nullptr;
  while (!stop_ && answered < boxes_ && std::chrono::steady_clock::now() < deadline) {
    const HWND box = FindMessageBox(ui_thread_);
    // A posted OK takes effect later, so the box just answered may still be up and must not be
    // recorded twice. Once a poll finds no box, the handle is forgotten, and a later box that
    // reuses it counts as new.
    if (!box || box == last_box) {
      if (!box) last_box = nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    Children children;
    EnumChildWindows(box, AddChild, reinterpret_cast<LPARAM>(&children));
    SeenBox seen;
    seen.title = WindowText(box);
    // The box's text is its longest static text.
    for (HWND text : children.texts) {
      const std::string candidate = WindowText(text);
      if (candidate.size() > seen.text.size()) seen.text = candidate;
    }
    seen.buttons = static_cast<int>(children.buttons.size());
    if (!children.buttons.empty()) seen.first_button = WindowText(children.buttons.front());
    seen.icon = !children.icons.empty();
    seen.button1_enabled = IsWindowEnabled(button1_) != FALSE;
    {
      // The lock ends before the action runs, so the action may call Seen without a deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(seen);
    }
    if (while_up_) while_up_(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    last_box = box;
    ++answered;
  }
}

}  // namespace sorvan::gui::win32::testing
