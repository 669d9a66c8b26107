// GaugeModel: the progress gauge's numbers (MinValue 0, MaxValue, Progress)
// and its whole-number percentage. Each setter answers whether the gauge must
// repaint; the widget or console view that wraps the model does the painting.
#pragma once

#include <cstdint>

namespace sorvan {

class GaugeModel {
 public:
  int32_t MinValue() const { return min_; }
  int32_t MaxValue() const { return max_; }
  int32_t Progress() const { return progress_; }
  int PercentDone() const;

  // Refuses a maximum below MinValue with
  // Failure("Value must be between 1 and 2147483647"), keeping every value.
  bool SetMaxValue(int32_t value);
  bool SetProgress(int32_t value);
  // SetProgress(Progress() + step), clamped: repaints when the percentage
  // changes.
  bool AddProgress(int32_t step);

 private:
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t progress_ = 0;
};

}  // namespace sorvan
