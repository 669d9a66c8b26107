/*
 * Compares the SQL literals made from text, bytes, scaled integers, dates and times with their
 * exact expected text. The functions are called directly, with no server, and the cases sit mostly
 * at the edges of each type.
 */
#include "target/copy_literals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace sorvan::target {
namespace {

TEST(CopyLiteralsTest, TextAndBytes) {
  EXPECT_EQ(TextLiteral(""), "''");
  EXPECT_EQ(TextLiteral("D'Ávila"), "'D''Ávila'");
  EXPECT_EQ(TextLiteral("''\n--;/*"), "'''''\n--;/*'");
  EXPECT_EQ(BytesLiteral(""), "x''");
  // The length is given because the first byte is zero and would end a C string.
  EXPECT_EQ(BytesLiteral(std::string("\x00\x0a\xff\x27", 4)), "x'000AFF27'");
}

TEST(CopyLiteralsTest, ExactNumbersKeepEveryDecimalOfTheirScale) {
  const struct {
    int64_t value;
    int scale;
    const char* literal;
  } cases[] = {
      {0, 0, "0"},
      {-12, 0, "-12"},
      {-5, -2, "-0.05"},
      {1230, -2, "12.30"},
      {0, -4, "0.0000"},
      {7, -1, "0.7"},
      {std::numeric_limits<int64_t>::max(), -4, "922337203685477.5807"},
      {std::numeric_limits<int64_t>::min(), -4, "-922337203685477.5808"},
      {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
  };
  // The smallest int64_t has no positive counterpart, so its digits cannot come from plain
  // negation.
  for (const auto& c : cases) EXPECT_EQ(FixedLiteral(c.value, c.scale), c.literal) << c.value << " at " << c.scale;
}

// The client's day 0 is 1858-11-17; its times are in ten-thousandths of a
// second.
TEST(CopyLiteralsTest, DatesAndTimes) {
  EXPECT_EQ(DateLiteral(0), "DATE '1858-11-17'");
  EXPECT_EQ(DateLiteral(-678575), "DATE '0001-01-01'");
  EXPECT_EQ(DateLiteral(2973483), "DATE '9999-12-31'");
  EXPECT_EQ(DateLiteral(60369), "DATE '2024-02-29'");
  EXPECT_EQ(TimeLiteral(0), "TIME '00:00:00.0000'");
  EXPECT_EQ(TimeLiteral(863999999), "TIME '23:59:59.9999'");
  EXPECT_EQ(TimeLiteral(1), "TIME '00:00:00.0001'");
  // 471230500 is 47123.05 seconds: 13 hours, 5 minutes and 23.05 seconds.
  EXPECT_EQ(TimestampLiteral({60369, 471230500}), "TIMESTAMP '2024-02-29 13:05:23.0500'");
}

}  // namespace
}  // namespace sorvan::target
