/*
 * Pins down the arithmetic of a progress gauge: the truncated percentage, the clamping to its
 * bounds, and the boolean its setters return, which is true when a repaint is due. Each case
 * starts from a fresh gauge with the range 0 to 100, drives it through the setters and reads the
 * position back.
 */
#include "app/gauge_model.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace sorvan {
namespace {

TEST(GaugeModelTest, StartsAtZeroOfHundred) {
  GaugeModel g;
  EXPECT_EQ(g.MinValue(), 0);
  EXPECT_EQ(g.MaxValue(), 100);
  EXPECT_EQ(g.Progress(), 0);
  EXPECT_EQ(g.PercentDone(), 0);
}

TEST(GaugeModelTest, PercentDoneIsTruncated) {
  struct Case {
    int32_t max, progress;
    int percent;
  };
  // 2 of 3 is 66.67 % and must give 66, not 67. A maximum of 0 must give 0 instead of dividing by
  // zero, and 2147483647 times 100 does not fit in 32 bits.
  const Case cases[] = {{3, 1, 33},  {3, 2, 66}, {3, 3, 100}, {200, 1, 0},
                        {200, 2, 1}, {0, 0, 0},  {7, 0, 0},   {2147483647, 2147483647, 100}};
  for (const auto& c : cases) {
    GaugeModel g;
    g.SetMaxValue(c.max);
    g.SetProgress(c.progress);
    EXPECT_EQ(g.PercentDone(), c.percent) << c.progress << " of " << c.max;
  }
}

TEST(GaugeModelTest, AddProgressStopsAtMaximumAndRepaintsOnlyWhenThePercentageMoves) {
  GaugeModel g;
  g.SetMaxValue(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.AddProgress(1)) << "33, 66, 100 %";
  EXPECT_FALSE(g.AddProgress(1)) << "already at the maximum";
  EXPECT_EQ(g.Progress(), 3);
  EXPECT_EQ(g.PercentDone(), 100);
}

TEST(GaugeModelTest, LoweringTheMaximumLowersTheProgress) {
  GaugeModel g;
  g.SetProgress(5);
  // Progress 5 no longer fits under a maximum of 2, so it becomes 2 and the percentage jumps from
  // 5 to 100.
  EXPECT_TRUE(g.SetMaxValue(2));
  EXPECT_EQ(g.Progress(), 2);
}

TEST(GaugeModelTest, NegativeMaximumIsRefusedAndChangesNothing) {
  GaugeModel g;
  g.SetProgress(40);
  try {
    g.SetMaxValue(-1);
    FAIL() << "accepted -1";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Value must be between 1 and 2147483647");
  }
  EXPECT_EQ(g.MaxValue(), 100);
  EXPECT_EQ(g.Progress(), 40);
}

TEST(GaugeModelTest, RepaintOnlyWhenSomethingVisibleChanges) {
  GaugeModel g;
  EXPECT_FALSE(g.SetMaxValue(100));  // same maximum
  EXPECT_FALSE(g.SetProgress(0));    // same position
  g.SetMaxValue(200);
  EXPECT_FALSE(g.SetProgress(1));  // 0 % -> 0 %: no repaint
  EXPECT_TRUE(g.SetProgress(2));   // 0 % -> 1 %
  EXPECT_FALSE(g.SetProgress(-5) && g.Progress() != 0);
  EXPECT_EQ(g.Progress(), 0);  // clamped to the minimum
  EXPECT_FALSE(g.SetProgress(0));
}

}  // namespace
}  // namespace sorvan
