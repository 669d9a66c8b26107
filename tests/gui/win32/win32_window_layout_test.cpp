// The Win32 window as it stands before any click: its controls' places and
// fonts at 96 dpi and scaled, its frame, captions, colours, tab order, and
// Enter in the folder starting nothing.
#include <gtest/gtest.h>

#include "box_watcher.h"
#include "gui/win32/wide_text.h"
#include "gui/win32/win32_window.h"
#include "gui/window_layout.h"
#include "window_probe.h"

namespace sorvan::gui::win32 {
namespace {

using testing::FaceOf;
using testing::FontOf;
using testing::PlaceIn;

constexpr COLORREF kNavy = RGB(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);
constexpr int kSmall = layout::kSmallFontPixels;

// Settings are read only at a click; none of these tests clicks.
Settings NoSettings() { return Settings{}; }
void NoRun(const RunInputs&, RunObserver&) { ADD_FAILURE() << "a run started"; }

// Right and bottom lie just past the last pixel, as Win32 rectangles have it: {564, 84, 170, 38}
// becomes 564, 84, 734, 122.
RECT At(const layout::Place& p) { return RECT{p.left, p.top, p.left + p.width, p.top + p.height}; }

// GetClientRect puts left and top at 0, so right and bottom are the width and height themselves.
SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

TEST(Win32WindowLayoutTest, EveryControlSitsWhereTheLayoutPutsIt) {
  Win32Window w(NoSettings, NoRun);
  // The places below are the unscaled 96 dpi figures, so at another dpi the comparisons would fail
  // for the wrong reason; the test stops here instead.
  ASSERT_EQ(w.Dpi(), 96u) << "Wine's default screen";
  struct Case {
    HWND control;
    const char* name;
    RECT place;
    const wchar_t* window_class;
  };
  const Case cases[] = {
      {w.Label1(), "Label1", At(layout::kLabel1), L"Static"},
      {w.Gauge1().Handle(), "Gauge1", At(layout::kGauge1), L"SorvanGauge"},
      {w.Label2(), "Label2", At(layout::kLabel2), L"Static"},
      {w.Edit1(), "Edit1", At(layout::kEdit1), L"Edit"},
      {w.Button1(), "Button1", At(layout::kButton1), L"Button"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(testing::SameRect(PlaceIn(c.control), c.place))
        << c.name << " at " << testing::Describe(PlaceIn(c.control)) << ", want " << testing::Describe(c.place);
    EXPECT_EQ(GetParent(c.control), w.Handle()) << c.name;
    wchar_t window_class[32] = {};
    GetClassNameW(c.control, window_class, 32);
    // Window class names ignore case, and GetClassNameW returns the spelling used at registration.
    EXPECT_EQ(_wcsicmp(window_class, c.window_class), 0) << c.name;
  }
}

TEST(Win32WindowLayoutTest, ClientAreaIs494By89InAFixedFrameWithOnlyTheSystemMenuAndClose) {
  Win32Window w(NoSettings, NoRun);
  w.Show();
  const SIZE client = ClientSize(w.Handle());
  EXPECT_EQ(client.cx, layout::kClientWidth);
  EXPECT_EQ(client.cy, layout::kClientHeight);
  const LONG_PTR style = GetWindowLongPtrW(w.Handle(), GWL_STYLE);
  const LONG_PTR ex_style = GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; a plain truth test would pass with just one
  // of them.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the frame cannot be dragged to another size";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(ex_style & WS_EX_CONTEXTHELP);
  // The window's background is the button face.
  EXPECT_EQ(GetClassLongPtrW(w.Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
}

TEST(Win32WindowLayoutTest, ShowsCaptionsDefaultFolderAndAnEmptyGauge) {
  Win32Window w(NoSettings, NoRun);
  EXPECT_EQ(WindowText(w.Handle()), layout::kWindowCaption);
  EXPECT_EQ(WindowText(w.Label1()), layout::kReadyCaption);
  EXPECT_EQ(WindowText(w.Label2()), layout::kFolderLabel);
  EXPECT_EQ(WindowText(w.Button1()), layout::kButtonText);
  EXPECT_EQ(w.FolderText(), layout::kDefaultFolder);
  // The SS_ types are numbers in the low bits, not separate flags, so the whole type field is
  // masked out and compared.
  EXPECT_EQ(GetWindowLongPtrW(w.Label1(), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
  EXPECT_TRUE(IsWindowEnabled(w.Button1()));
  EXPECT_EQ(w.Gauge1().MinValue(), 0);
  EXPECT_EQ(w.Gauge1().MaxValue(), 100);
  EXPECT_EQ(w.Gauge1().Progress(), 0);
  EXPECT_EQ(WindowText(w.Gauge1().Handle()), "0%");
}

TEST(Win32WindowLayoutTest, TaskbarButtonCarriesTheProgramsTitleAndOwnsTheWindow) {
  Win32Window w(NoSettings, NoRun);
  w.Show();
  const HWND taskbar = w.TaskbarButton();
  ASSERT_NE(taskbar, nullptr);
  EXPECT_EQ(WindowText(taskbar), "win32_window_tests");  // this program's name: first letter kept, the rest lower case
  EXPECT_EQ(GetWindow(w.Handle(), GW_OWNER), taskbar) << "an owned window has no taskbar button of its own";
  EXPECT_FALSE(GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(taskbar, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // Being visible and having an empty rectangle do not conflict: IsWindowVisible goes by the
  // visible style, not by whether a pixel shows.
  EXPECT_TRUE(IsWindowVisible(taskbar));
  RECT rect;
  GetWindowRect(taskbar, &rect);
  EXPECT_TRUE(IsRectEmpty(&rect)) << "nothing of it is drawn";
  // Close from the taskbar button's menu is a close request to the window.
  SendMessageW(taskbar, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Lets anything the close posted be handled before the handles are checked; both windows must be
  // gone by then.
  testing::Pump(w);
  EXPECT_EQ(w.Handle(), nullptr);
  EXPECT_FALSE(IsWindow(taskbar));
}

TEST(Win32WindowLayoutTest, FontsAreTheLegacyOnesInNavyWhereLabelled) {
  Win32Window w(NoSettings, NoRun);
  struct Case {
    HWND control;
    const char* name;
    int pixels;
    bool bold;
    bool navy;
  };
  const Case cases[] = {
      {w.Handle(), "window", kSmall, false, false}, {w.Label1(), "Label1", layout::kCaptionFontPixels, true, true},
      {w.Label2(), "Label2", kSmall, true, true},   {w.Button1(), "Button1", kSmall, true, false},
      {w.Edit1(), "Edit1", kSmall, false, false},
  };
  for (const auto& c : cases) {
    const LOGFONTW font = FontOf(c.control);
    EXPECT_EQ(Narrow(FaceOf(font)), layout::kFontFace) << c.name;
    // A negative lfHeight asks for a character height; a positive one would mean the cell height,
    // which includes the internal leading.
    EXPECT_EQ(font.lfHeight, -c.pixels) << c.name << ": character height in pixels";
    EXPECT_EQ(font.lfWeight >= FW_BOLD, c.bold) << c.name;
    // The colour is asked of the window on behalf of a child control, so the window's own row is
    // left out and its navy value goes unused.
    if (c.control != w.Handle()) {
      EXPECT_EQ(testing::StaticTextColour(w.Handle(), c.control) == kNavy, c.navy) << c.name;
    }
  }
}

TEST(Win32WindowLayoutTest, IsCentredOnTheScreensWorkAreaWhenShown) {
  Win32Window w(NoSettings, NoRun);
  w.Show();
  RECT frame;
  GetWindowRect(w.Handle(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(w.Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  // Each sum of opposite edges is twice a centre, which avoids halving, so a difference of 2 is
  // one pixel. A frame 500 wide placed at 262 in a work area from 0 to 1025 gives 1024 against
  // 1025.
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 2) << testing::Describe(frame);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 2) << testing::Describe(frame);
  EXPECT_TRUE(IsWindowVisible(w.Handle()));
}

TEST(Win32WindowLayoutTest, TabGoesFromTheFolderToTheButtonAndBack) {
  Win32Window w(NoSettings, NoRun);
  w.Show();
  // The search runs forward and wraps after the last stop, so with two stops each one follows the
  // other.
  EXPECT_EQ(GetNextDlgTabItem(w.Handle(), w.Edit1(), FALSE), w.Button1());
  EXPECT_EQ(GetNextDlgTabItem(w.Handle(), w.Button1(), FALSE), w.Edit1());
  for (HWND not_a_stop : {w.Label1(), w.Gauge1().Handle(), w.Label2()}) {
    EXPECT_FALSE(GetWindowLongPtrW(not_a_stop, GWL_STYLE) & WS_TABSTOP);
  }
  // The key itself, through the window's message handling.
  testing::Pump(w);
  ASSERT_EQ(GetFocus(), w.Edit1()) << "the folder has the focus when the window comes up";
  // Posted, not sent: Pump takes it from the queue and hands it to Dispatch, whereas SendMessageW
  // would go straight to the edit control's procedure and bypass the message loop.
  PostMessageW(w.Edit1(), WM_KEYDOWN, VK_TAB, 0);
  testing::Pump(w);
  EXPECT_EQ(GetFocus(), w.Button1());
  PostMessageW(w.Button1(), WM_KEYDOWN, VK_TAB, 0);
  testing::Pump(w);
  EXPECT_EQ(GetFocus(), w.Edit1());
}

TEST(Win32WindowLayoutTest, EnterInTheFolderStartsNothing) {
  int runs = 0;
  int reads = 0;
  // Both callbacks count, because a click reads the settings before it starts a run: a stray click
  // shows up in reads even if no run follows.
  Win32Window w(
      [&reads] {
        ++reads;
        return Settings{};
      },
      [&runs](const RunInputs&, RunObserver&) { ++runs; });
  w.Show();
  EXPECT_EQ(GetWindowLongPtrW(w.Button1(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << "not a default button";
  testing::BoxWatcher watcher(w.Button1(), 1, {}, 500);  // answers any box a started run would show
  SetFocus(w.Edit1());
  // Dialog-style key handling turns Enter into a press of the default button and Escape into a
  // cancel, so both are tried. Their key codes equal their character codes, 13 and 27, so one
  // value serves WM_CHAR as well.
  for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    PostMessageW(w.Edit1(), WM_KEYDOWN, key, 0);
    PostMessageW(w.Edit1(), WM_CHAR, key, 0);
    PostMessageW(w.Edit1(), WM_KEYUP, key, 0xC0000001);
    testing::Pump(w, 100);
  }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(watcher.Seen().empty()) << "a box came up";
  EXPECT_TRUE(IsWindowEnabled(w.Button1()));
  EXPECT_NE(w.Handle(), nullptr) << "Escape closed the window";
}

TEST(Win32WindowLayoutTest, ScalesWithTheMonitorsDotsPerInch) {
  Win32Window w(NoSettings, NoRun);
  w.ApplyLayout(144);  // a monitor at 150 %
  EXPECT_EQ(w.Dpi(), 144u);
  const SIZE client = ClientSize(w.Handle());
  // 494 * 144 / 96 is exactly 741, while 89 * 144 / 96 is 133.5 and must come out as 134, so
  // halves go up.
  EXPECT_EQ(client.cx, 741);
  EXPECT_EQ(client.cy, 134);
  EXPECT_TRUE(testing::SameRect(PlaceIn(w.Button1()), At({564, 84, 170, 38})))
      << testing::Describe(PlaceIn(w.Button1()));
  EXPECT_TRUE(testing::SameRect(PlaceIn(w.Edit1()), At({161, 86, 398, 32}))) << testing::Describe(PlaceIn(w.Edit1()));
  // 19 pixels scale to 28.5 and round to 29 before the sign counts; rounding -28.5 upwards would
  // give -28.
  EXPECT_EQ(FontOf(w.Label1()).lfHeight, -29);
  EXPECT_EQ(FontOf(w.Label2()).lfHeight, -17);
  EXPECT_EQ(FontOf(w.Edit1()).lfHeight, -17);
  // The dpi is absolute, not a factor on the current layout: 96 must bring back 494 by 89, not
  // leave 741 by 134.
  w.ApplyLayout(96);
  const SIZE back = ClientSize(w.Handle());
  EXPECT_EQ(back.cx, 494);
  EXPECT_EQ(back.cy, 89);
  EXPECT_TRUE(testing::SameRect(PlaceIn(w.Button1()), At(layout::kButton1)));
  EXPECT_EQ(FontOf(w.Label1()).lfHeight, -19);
}

TEST(Win32WindowLayoutTest, MovingToAMonitorOfAnotherDpiLaysTheWindowOutAgain) {
  Win32Window w(NoSettings, NoRun);
  w.Show();
  // What Windows sends when the window is dragged onto a 192-dpi monitor.
  RECT suggested{100, 50, 100 + 1000, 50 + 200};
  SendMessageW(w.Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(w.Dpi(), 192u);
  const SIZE client = ClientSize(w.Handle());
  EXPECT_EQ(client.cx, 988);
  EXPECT_EQ(client.cy, 178);
  RECT frame;
  GetWindowRect(w.Handle(), &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 50);
  EXPECT_TRUE(testing::SameRect(PlaceIn(w.Gauge1().Handle()), At({16, 48, 962, 50})));
}

}  // namespace
}  // namespace sorvan::gui::win32
