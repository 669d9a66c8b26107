/*
 * Checks the margin as a percentage of cost, on scaled integers, and its failure when the result
 * does not fit.
 */
#include "stages/profit_margin.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace sorvan::stages {
namespace {

TEST(ProfitMarginTest, ExampleMargins) {
  struct Case {
    int64_t cost, sale, margin;
  };  // scaled by 10000
  // Cost 2 and sale 3: (3 - 2) / 2 * 100 = 50, held as 500000.
  const Case cases[] = {
      {20000, 30000, 500000},  {30000, 40000, 333333},  {30000, 50000, 666667},
      {70000, 100000, 428571}, {30000, 20000, -333333}, {100, 0, -1000000},
      {100, 10000, 99000000},  {312, 938, 2006410},  // 0.0312 -> 0.0938: the rounded Currency values are used
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfitMargin(Currency::FromScaled(c.cost), Currency::FromScaled(c.sale)).Scaled(), c.margin)
        << c.cost << " -> " << c.sale;
  }
}

// About 9.2e18 / 100 * 1000000 is far beyond int64.
TEST(ProfitMarginTest, MarginOutsideCurrencyFails) {
  EXPECT_THROW(ProfitMargin(Currency::FromScaled(100), Currency::FromScaled(INT64_MAX)), Failure);
}

}  // namespace
}  // namespace sorvan::stages
