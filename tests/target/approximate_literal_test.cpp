// The literals of approximate numbers: the shortest text that both the
// server's own reading (checked against the server in
// store_copy_writer_test.cpp) and a correctly rounded reading bring back
// to the very same value.
#include "target/approximate_literal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace sorvan::target {
namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ApproximateLiteralTest, ShortestForms) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3E0"},
      {0.1, "1E-1"},
      {-2.5e-3, "-2.5E-3"},
      {1234.5678, "1.2345678E3"},
      {0.0, "0E0"},
      {-0.0, "-0E0"},
      {1e300, "1E300"},
      {1.0 / 3, "3.333333333333333E-1"},
      {0.30000000000000004, "3.0000000000000004E-1"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
  };
  for (const auto& [value, literal] : cases) EXPECT_EQ(DoubleLiteral(value), literal) << literal;
  EXPECT_EQ(FloatLiteral(0.1f), "1E-1");
  EXPECT_EQ(FloatLiteral(-3.5f), "-3.5E0");
  // The shortest form of FLOAT's largest value reads as a larger double,
  // which the server refuses.
  EXPECT_EQ(FloatLiteral(std::numeric_limits<float>::max()), "3.4028234E38");
  EXPECT_EQ(FloatLiteral(std::numeric_limits<float>::denorm_min()), "1E-45");
}

// NaN and the infinities have no literal; neither has a value the server
// reads back otherwise whatever the digits (its scale passes 308 here).
TEST(ApproximateLiteralTest, ValuesWithoutLiteral) {
  EXPECT_EQ(DoubleLiteral(std::nan("")), std::nullopt);
  EXPECT_EQ(DoubleLiteral(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(FloatLiteral(-std::numeric_limits<float>::infinity()), std::nullopt);
  EXPECT_EQ(DoubleLiteral(1.2345678901234567e-300), std::nullopt);
  EXPECT_EQ(DoubleLiteral(std::numeric_limits<double>::denorm_min()), std::nullopt);
}

// What the server makes of literals, as measured on Firebird 3: the
// shortest form of 5.409760742964738E124 reads back as its neighbour, a
// scale past 308 is refused, and FLOAT's largest value is no double one.
TEST(ApproximateLiteralTest, ServerReadingOfKnownLiterals) {
  EXPECT_EQ(ServerReading("5.409760742964738E124"), 5.409760742964737E124);
  EXPECT_EQ(ServerReading("1E-308"), 9.999999999999999e-309);
  EXPECT_EQ(ServerReading("2.2250738585072014E-308"), std::nullopt);
  EXPECT_EQ(ServerReading("-1.5E1"), -15.0);
  EXPECT_EQ(ServerReading("12.5E-1"), 1.25);
}

// Every literal given reads back as its value both ways; every money-like
// value has one, and nearly every other.
TEST(ApproximateLiteralTest, RandomValuesReadBack) {
  std::mt19937_64 random(20261218);
  int without = 0;
  const int kValues = 20000;
  for (int n = 0; n < kValues; ++n) {
    // Money-like values, and values of every magnitude and digit.
    const double value = n % 2 ? static_cast<double>(random() % 100000000) / 100.0
                               : std::ldexp(static_cast<double>(random() >> 11), -53) *
                                     std::pow(10.0, static_cast<int>(random() % 40) - 20);
    const std::optional<std::string> literal = DoubleLiteral(value);
    if (!literal) {
      ++without;
      EXPECT_NE(n % 2, 1) << "a money-like value without literal: " << value;
      continue;
    }
    double read = 0;
    std::from_chars(literal->data(), literal->data() + literal->size(), read);
    EXPECT_TRUE(SameBits(read, value)) << *literal;
    const std::optional<double> server = ServerReading(*literal);
    ASSERT_TRUE(server.has_value()) << *literal;
    EXPECT_TRUE(SameBits(*server, value)) << *literal;
  }
  EXPECT_LT(without, kValues / 50);
}

}  // namespace
}  // namespace sorvan::target
