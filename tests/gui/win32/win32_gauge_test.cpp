// Gauge1 of the Win32 window: its numbers, what it draws (frame, bar, the
// percentage legible over both) and that a change is on the screen before
// the setter returns.
#include "gui/win32/win32_gauge.h"

#include <gtest/gtest.h>

#include "core/failure.h"
#include "support/gauge_cases.h"
#include "gui/win32/wide_text.h"
#include "gui/win32/win32_window.h"
#include "gui/window_layout.h"
#include "window_probe.h"

namespace sorvan::gui::win32 {
namespace {

using testing::Picture;

constexpr COLORREF kNavy = RGB(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The window's own gauge, shown: 481 x 25, so 479 x 23 inside the frame.
class Win32GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override { window.Show(); }
  // Sets the gauge to `progress` of `max` (the maximum first, as a stage does).
  void Show(int32_t progress, int32_t max) {
    gauge.SetProgress(0);
    gauge.SetMaxValue(max);
    gauge.SetProgress(progress);
  }
  Picture Grab() { return testing::PrintedClient(gauge.Handle()); }

  Win32Window window{[] { return Settings{}; }, [](const RunInputs&, RunObserver&) {}};
  Gauge& gauge = window.Gauge1();
};

// Navy pixels in row y.
int NavyIn(const Picture& picture, int y) {
  int n = 0;
  for (int x = 0; x < picture.width; ++x) n += picture.At(x, y) == kNavy;
  return n;
}

// Whether any pixel of the area (left, top, width, height) differs from `colour`.
bool AnyPixelOtherThan(const Picture& picture, RECT area, COLORREF colour) {
  for (int y = area.top; y < area.top + area.bottom; ++y) {
    for (int x = area.left; x < area.left + area.right; ++x) {
      if (picture.At(x, y) != colour) return true;
    }
  }
  return false;
}

TEST_F(Win32GaugeTest, StartsEmptyAtZeroOfHundred) {
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.PercentDone(), 0);
  const Picture picture = Grab();
  EXPECT_EQ(picture.width, 481);
  EXPECT_EQ(picture.height, 25);
}

TEST_F(Win32GaugeTest, BarCoversThePercentageOfTheInnerWidth) {
  // Row 2 lies inside the frame and above the text.
  for (const auto& c : sorvan::testing::kGaugeBarCases) {
    Show(c.progress, c.max);
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.progress << " of " << c.max;
    EXPECT_EQ(WindowText(gauge.Handle()), std::to_string(c.percent) + "%") << c.progress << " of " << c.max;
    const Picture picture = Grab();
    EXPECT_EQ(NavyIn(picture, 2), c.bar) << c.progress << " of " << c.max;
    if (c.bar > 0) {
      EXPECT_EQ(picture.At(1, 2), kNavy) << "the bar starts at the left edge";
      EXPECT_EQ(picture.At(c.bar, 2), kNavy);
    }
    EXPECT_EQ(picture.At(c.bar + 1, 2) == kWhite, c.bar < 479) << "white after the bar";
  }
}

TEST_F(Win32GaugeTest, HasAThinBlackFrame) {
  Show(50, 100);
  const Picture picture = Grab();
  const POINT frame[] = {{0, 0}, {480, 0}, {0, 24}, {480, 24}, {240, 0}, {240, 24}, {0, 12}, {480, 12}};
  for (const POINT p : frame) EXPECT_EQ(picture.At(p.x, p.y), kBlack) << p.x << "," << p.y;
  EXPECT_NE(picture.At(1, 1), kBlack);
  EXPECT_NE(picture.At(479, 23), kBlack);
}

TEST_F(Win32GaugeTest, PercentageIsLegibleOverBarAndBackground) {
  // At 50 % the centred "50%" straddles the bar's end at x = 240: its left
  // part is drawn white on navy, its right part navy on white.
  Show(50, 100);
  const Picture half = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(half, {200, 4, 40, 17}, kNavy)) << "text over the bar";
  EXPECT_TRUE(AnyPixelOtherThan(half, {240, 4, 40, 17}, kWhite)) << "text over the background";
  EXPECT_FALSE(AnyPixelOtherThan(half, {1, 1, 150, 22}, kNavy)) << "no text far from the centre";
  // Only the two colours of the gauge inside the frame: the text over the
  // bar is white, over the background navy (no third colour to read).
  int others = 0;
  for (int y = 1; y < 24; ++y) {
    for (int x = 1; x < 480; ++x) others += half.At(x, y) != kNavy && half.At(x, y) != kWhite;
  }
  EXPECT_EQ(others, 0);

  // At 0 % there is no bar, but "0%" is there, navy on white.
  Show(0, 100);
  const Picture empty = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(empty, {200, 4, 80, 17}, kWhite));
  EXPECT_FALSE(AnyPixelOtherThan(empty, {1, 1, 479, 3}, kWhite));

  // At 100 % the text is white on a full bar.
  Show(7, 7);
  const Picture full = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(full, {200, 4, 80, 17}, kNavy));
  EXPECT_FALSE(AnyPixelOtherThan(full, {1, 1, 479, 3}, kNavy));
}

TEST_F(Win32GaugeTest, PaintsSettersAtOnceAndStepsAtTheNextMessagePass) {
  // Each case starts from 0 of 200 and checks the paint count right after
  // the calls, with no message processed in between, then after a pass.
  for (const auto& c : sorvan::testing::kGaugeRepaintCases) {
    Show(0, 200);
    testing::Pump(window, 20);  // nothing left to paint from before
    const int before = gauge.PaintCount();
    sorvan::testing::MakeCalls(gauge, c.calls);
    EXPECT_EQ(gauge.PaintCount() - before, c.paints) << c.what;
    testing::Pump(window, 20);
    EXPECT_EQ(gauge.PaintCount() - before, c.paints_after_events) << c.what;
  }
  // What the screen shows right after the setter: the bar at half the width.
  Show(0, 200);
  testing::Pump(window, 20);
  gauge.SetProgress(100);
  const Picture screen = testing::OnScreen(gauge.Handle());
  EXPECT_EQ(NavyIn(screen, 2), 239);
}

TEST_F(Win32GaugeTest, RefusesANegativeMaximumAndKeepsItsValues) {
  Show(5, 10);
  testing::Pump(window, 20);
  const int before = gauge.PaintCount();
  try {
    gauge.SetMaxValue(-1);
    FAIL() << "a maximum of -1 was accepted";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Value must be between 1 and 2147483647");
  }
  EXPECT_EQ(gauge.MaxValue(), 10);
  EXPECT_EQ(gauge.Progress(), 5);
  EXPECT_EQ(gauge.PaintCount(), before);
}

}  // namespace
}  // namespace sorvan::gui::win32
