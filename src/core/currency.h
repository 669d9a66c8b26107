// Currency: signed 64-bit fixed point with four decimals (the stored integer is
// the value times 10000). Money, percentages and quantities travel as Currency.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <string>

// The profit margin and the rounding rules are defined in 80-bit extended
// binary floating point (64-bit significand): GCC and Clang on x86-64 give
// it as long double, on Linux and under mingw-w64; a compiler whose long
// double is a plain double (MSVC) would round differently.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format (64-bit significand)");

namespace sorvan {

class Currency {
 public:
  constexpr Currency() = default;
  static constexpr Currency FromScaled(int64_t scaled) { return Currency(scaled); }
  static constexpr Currency FromUnits(int64_t units) { return Currency(units * 10000); }

  // value * 10000 in extended precision, rounded half to even.
  // Throws Failure("Invalid floating point operation") for NaN, infinity or a
  // product outside the 64-bit range.
  static Currency FromDouble(double value);

  constexpr int64_t Scaled() const { return scaled_; }

  // Shortest decimal form: at most four decimals, no trailing zeros, "0" for
  // zero, '.' as separator ("12.5", "-0.0312", "7").
  std::string ToString() const;

  friend constexpr auto operator<=>(Currency, Currency) = default;

 private:
  constexpr explicit Currency(int64_t scaled) : scaled_(scaled) {}
  int64_t scaled_ = 0;
};

// The money threshold: a legacy amount counts as present from 0.01 on.
inline constexpr Currency kMoneyThreshold = Currency::FromScaled(100);

// Rounds an extended-precision value to the nearest integer, ties to even,
// and checks it fits in int64; throws "Invalid floating point operation".
int64_t RoundToInt64(long double value);

}  // namespace sorvan
