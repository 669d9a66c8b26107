#include "gui/gauge_widget.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QTest>

#include "core/failure.h"
#include "gui/window_layout.h"
#include "support/gauge_cases.h"

namespace sorvan::gui {
namespace {

const QColor kNavy(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);

// A shown gauge of the window's size: 481 x 25, so 479 x 23 inside the frame.
class GaugeWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font(layout::kFontFace);  // the window's font
    font.setPixelSize(layout::kSmallFontPixels);
    gauge.setFont(font);
    gauge.resize(481, 25);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
  }
  // Sets the gauge to `progress` of `max` (the maximum first, as a stage does).
  void Show(int32_t progress, int32_t max) {
    gauge.SetProgress(0);
    gauge.SetMaxValue(max);
    gauge.SetProgress(progress);
  }
  QImage Grab() { return gauge.grab().toImage(); }

  TGauge gauge;
};

// Navy pixels in row y between the given columns.
int NavyIn(const QImage& image, int y, int from = 0, int to = -1) {
  if (to < 0) to = image.width();
  int n = 0;
  for (int x = from; x < to; ++x) n += image.pixelColor(x, y) == kNavy;
  return n;
}

// Whether any pixel of the rectangle differs from `colour` (text drawn over it).
bool AnyPixelOtherThan(const QImage& image, const QRect& area, const QColor& colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != colour) return true;
    }
  }
  return false;
}

TEST_F(GaugeWidgetTest, StartsEmptyAtZeroOfHundred) {
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.PercentDone(), 0);
}

TEST_F(GaugeWidgetTest, BarCoversThePercentageOfTheInnerWidth) {
  // Row 2 lies inside the frame and above the text.
  for (const auto& c : sorvan::testing::kGaugeBarCases) {
    Show(c.progress, c.max);
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.progress << " of " << c.max;
    const QImage image = Grab();
    EXPECT_EQ(NavyIn(image, 2), c.bar) << c.progress << " of " << c.max;
    if (c.bar > 0) {
      EXPECT_EQ(image.pixelColor(1, 2), kNavy) << "the bar starts at the left edge";
      EXPECT_EQ(image.pixelColor(c.bar, 2), kNavy);
    }
    EXPECT_EQ(image.pixelColor(c.bar + 1, 2) == QColor(Qt::white), c.bar < 479) << "white after the bar";
  }
}

TEST_F(GaugeWidgetTest, HasAThinBlackFrame) {
  Show(50, 100);
  const QImage image = Grab();
  for (const QPoint p : {QPoint(0, 0), QPoint(480, 0), QPoint(0, 24), QPoint(480, 24), QPoint(240, 0), QPoint(240, 24),
                         QPoint(0, 12), QPoint(480, 12)}) {
    EXPECT_EQ(image.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
  }
  EXPECT_NE(image.pixelColor(1, 1), QColor(Qt::black));
  EXPECT_NE(image.pixelColor(479, 23), QColor(Qt::black));
}

TEST_F(GaugeWidgetTest, PercentageIsLegibleOverBarAndBackground) {
  // At 50 % the centred "50%" straddles the bar's end at x = 240: its left part
  // is drawn white on navy, its right part navy on white.
  Show(50, 100);
  const QImage half = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(half, QRect(200, 4, 40, 17), kNavy)) << "text over the bar";
  EXPECT_TRUE(AnyPixelOtherThan(half, QRect(240, 4, 40, 17), QColor(Qt::white))) << "text over the background";
  EXPECT_FALSE(AnyPixelOtherThan(half, QRect(1, 1, 150, 22), kNavy)) << "no text far from the centre";

  // At 0 % there is no bar, but "0%" is there, navy on white.
  Show(0, 100);
  const QImage empty = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(empty, QRect(200, 4, 80, 17), QColor(Qt::white)));
  EXPECT_FALSE(AnyPixelOtherThan(empty, QRect(1, 1, 479, 3), QColor(Qt::white)));

  // At 100 % the text is white on a full bar.
  Show(7, 7);
  const QImage full = Grab();
  EXPECT_TRUE(AnyPixelOtherThan(full, QRect(200, 4, 80, 17), kNavy));
  EXPECT_FALSE(AnyPixelOtherThan(full, QRect(1, 1, 479, 3), kNavy));
}

TEST_F(GaugeWidgetTest, PaintsSettersAtOnceAndStepsAtTheNextEventPass) {
  // Each case starts from 0 of 200 and checks the paint count right after the
  // calls, with no event processing in between, then after it.
  for (const auto& c : sorvan::testing::kGaugeRepaintCases) {
    Show(0, 200);
    QCoreApplication::processEvents();
    const int before = gauge.PaintCount();
    sorvan::testing::MakeCalls(gauge, c.calls);
    EXPECT_EQ(gauge.PaintCount() - before, c.paints) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(gauge.PaintCount() - before, c.paints_after_events) << c.what;
  }
}

TEST_F(GaugeWidgetTest, RefusesANegativeMaximumAndKeepsItsValues) {
  Show(5, 10);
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
}  // namespace sorvan::gui
