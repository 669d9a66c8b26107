/*
 * Checks Currency, a fixed-point amount held as an int64_t count of ten-thousandths: 12.5 is
 * 125000. Doubles are converted with rounding and a range check, and the scaled integer is turned
 * back into text.
 */
#include "core/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/failure.h"

namespace sorvan {
namespace {

struct DoubleCase {
  double value;
  int64_t scaled;
};

// 0.00005 and 0.00015 are not ties as doubles (just above and just below):
// the extended product keeps that, where a double product would not.
TEST(CurrencyTest, FromDoubleRoundsHalfToEvenInExtendedPrecision) {
  // Ties go to the even neighbour: 0.03125 gives 312.5 and becomes 312, while 0.09375 gives 937.5
  // and becomes 938. The negative pairs mirror them.
  const DoubleCase cases[] = {
      {12.5, 125000}, {0.03125, 312}, {0.09375, 938},        {-0.03125, -312}, {-0.09375, -938}, {0.0, 0},
      {0.01, 100},    {0.0099, 99},   {1234.5678, 12345678}, {0.00005, 1},     {0.00015, 1},     {-12.345, -123450},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Currency::FromDouble(c.value).Scaled(), c.scaled) << c.value;
  }
}

TEST(CurrencyTest, FromDoubleRefusesWhatDoesNotFit) {
  // 1e15 is a modest double, but times 10000 it is 1e19, past the int64_t limit of about 9.22e18.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        1e15,
                        -1e15,
                        1e300};
  for (double v : bad) {
    try {
      Currency::FromDouble(v);
      ADD_FAILURE() << v << " was accepted";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "Invalid floating point operation");
    }
  }
  // The largest value that still fits is accepted.
  EXPECT_EQ(Currency::FromDouble(922337203685477.0).Scaled(), 9223372036854770000);
}

TEST(CurrencyTest, ToStringIsTheShortestDecimalForm) {
  // The minimum int64_t has no positive counterpart in that type, so this case fails if the
  // formatter simply negates the value.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},        {125000, "12.5"},
      {312, "0.0312"}, {-312, "-0.0312"},
      {70000, "7"},    {-123400, "-12.34"},
      {1, "0.0001"},   {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
  };
  for (const auto& [scaled, text] : cases) EXPECT_EQ(Currency::FromScaled(scaled).ToString(), text);
}

}  // namespace
}  // namespace sorvan
