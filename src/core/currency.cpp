#include "core/currency.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "core/failure.h"

namespace sorvan {

int64_t RoundToInt64(long double value) {
  // 2^63 is exactly representable in the 80-bit format.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!std::isfinite(value)) throw ValueFailure("Invalid floating point operation");
  // The default rounding mode is to nearest, ties to even. rintl rounds as
  // nearbyintl does but without saving and restoring the floating-point
  // environment around it, which costs more than the rounding itself; the
  // inexact flag it may raise is never looked at.
  const long double rounded = std::rintl(value);
  if (rounded >= kLimit || rounded < -kLimit) throw ValueFailure("Invalid floating point operation");
  return static_cast<int64_t>(rounded);
}

Currency Currency::FromDouble(double value) {
  return Currency(RoundToInt64(static_cast<long double>(value) * 10000.0L));
}

std::string Currency::ToString() const {
  const bool negative = scaled_ < 0;
  // Work in unsigned so that INT64_MIN is safe.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled_) : static_cast<uint64_t>(scaled_);
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.' + digits;
  }
  return negative ? '-' + text : text;
}

}  // namespace sorvan
