#include "stages/profit_margin.h"

namespace sorvan::stages {

Currency ProfitMargin(Currency cost, Currency sale) {
  // The difference of two int64 values is exact in the 64-bit significand.
  const long double d = static_cast<long double>(sale.Scaled()) - static_cast<long double>(cost.Scaled());
  volatile long double q = d / static_cast<long double>(cost.Scaled());
  q = q * 100.0L;
  q = q * 10000.0L;
  return Currency::FromScaled(RoundToInt64(q));
}

}  // namespace sorvan::stages
