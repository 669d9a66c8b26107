#include "app/gauge_model.h"

#include <limits>
#include <string>

#include "core/failure.h"

namespace sorvan {

int GaugeModel::PercentDone() const {
  if (max_ == min_) return 0;
  const double share = 100.0 * (static_cast<double>(progress_) - min_) / (static_cast<double>(max_) - min_);
  return static_cast<int>(share);  // truncated toward zero
}

bool GaugeModel::SetMaxValue(int32_t value) {
  if (value == max_) return false;
  if (value < min_) {
    throw Failure("Value must be between " + std::to_string(min_ + 1) + " and " +
                  std::to_string(std::numeric_limits<int32_t>::max()));
  }
  max_ = value;
  if (progress_ > max_) progress_ = max_;
  return true;
}

bool GaugeModel::SetProgress(int32_t value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  if (value == progress_) return false;
  const int before = PercentDone();
  progress_ = value;
  return PercentDone() != before;
}

bool GaugeModel::AddProgress(int32_t step) {
  const int64_t target = static_cast<int64_t>(progress_) + step;
  const int32_t clamped = target > max_ ? max_ : target < min_ ? min_ : static_cast<int32_t>(target);
  // Repaints only when what the gauge shows (its percentage) changes: a
  // repaint per record costs more than the record's import.
  return SetProgress(clamped);
}

}  // namespace sorvan
