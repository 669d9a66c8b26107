// StageProgress: what a stage may tell the operator while it runs (the status
// caption, the gauge, a pass of the event pump) and what it reports at the
// end (the products it had to drop, and those whose stock it wrote as 0
// because the legacy quantity could not be read). The window, the console and the tests
// implement it; a stage never prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan::stages {

class StageProgress {
 public:
  virtual ~StageProgress() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void GaugeSetProgress(int32_t value) = 0;
  virtual void GaugeSetMaxValue(int32_t value) = 0;
  virtual void GaugeAddProgress(int32_t step) = 0;
  virtual void ProcessEvents() = 0;
  // A product record that could not be imported, with the failure's message.
  virtual void ProductDropped(const std::string& code, const std::string& reason) = 0;
  // A product imported with its stock on hand as 0 because its quantity
  // could not be read or stored, with the failure's message.
  virtual void StockZeroed(const std::string& code, const std::string& reason) = 0;
  // A legacy value that a display form left out (`stored` empty: the column
  // stays NULL) or reshaped into `stored`, for the report.
  virtual void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                            std::string_view stored) = 0;
};

}  // namespace sorvan::stages
