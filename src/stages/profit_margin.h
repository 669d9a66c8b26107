// The profit margin over cost, in percent with four decimals:
// (sale - cost) / cost * 100, worked in 80-bit extended precision step by step
// and rounded half to even. The cost must be at least 0.01; a margin outside
// the Currency range fails with "Invalid floating point operation".
#pragma once

#include "core/currency.h"

namespace sorvan::stages {

Currency ProfitMargin(Currency cost, Currency sale);

}  // namespace sorvan::stages
