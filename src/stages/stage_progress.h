// StageProgress: what a stage tells the run while it works, in the import's
// own terms: how many records it is about to walk, each record done, the
// products it had to drop, those whose stock it wrote as 0, and the values a
// display form left out. The run turns these into its report and into the
// events its front end sees; a stage never prints and knows no gauge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan::stages {

class StageProgress {
 public:
  virtual ~StageProgress() = default;
  // The stage walks `count` records from here (-1: the legacy table cannot
  // count them).
  virtual void RecordsToWalk(int32_t count) = 0;
  // One record done: imported, dropped or skipped alike.
  virtual void RecordDone() = 0;
  // A product record that could not be imported, with the failure's message
  // and the record's number in the products' file.
  virtual void ProductDropped(const std::string& code, const std::string& reason, uint32_t record) = 0;
  // A product imported with its stock on hand as 0 because its quantity
  // could not be read or stored, with the failure's message.
  virtual void StockZeroed(const std::string& code, const std::string& reason) = 0;
  // A legacy value that a display form left out (`stored` empty: the column
  // stays NULL) or reshaped into `stored`.
  virtual void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                            std::string_view stored) = 0;
};

}  // namespace sorvan::stages
