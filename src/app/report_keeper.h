// ReportKeeper: the one place where a run's report is filled. The run tells
// it when a table's step begins and ends (with the rows its writer counted),
// and each thing a stage reports: a record done, a product dropped, a stock
// written as 0, a text cut to its column, a value a display form left out.
// Where a first example came from (the legacy file and record) is asked of
// the `where` given when the table's step began. It also times the steps
// outside the stages. The RunReport must outlive the keeper.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/run_report.h"

namespace sorvan {

class ReportKeeper {
 public:
  explicit ReportKeeper(RunReport& report) : report_(report) {}

  // The legacy file and the current record's number, for first examples.
  struct Where {
    std::string file;
    std::function<uint32_t()> record;
  };

  // A table's step begins; its figures go to a new line of the report.
  void StartTable(std::string_view table, Where where);
  // The step ended (or failed): `rows` written in it with `executions` of
  // statements, its seconds, and the records read but neither written nor
  // dropped (skipped on purpose).
  void EndTable(int64_t rows, int64_t executions);
  // Forgets the tables' figures: a later step's replace an earlier one's.
  void ClearTables() { report_.tables.clear(); }

  void RecordDone();
  void Dropped(const std::string& code, const std::string& reason);
  void StockZeroed(const std::string& code, const std::string& reason);
  void TextCut(std::string column, std::string_view before, std::string_view after);
  // A text stored with a character the database cannot hold replaced.
  void TextReplaced(std::string column, std::string_view before, std::string_view after);
  void ValueLeftOut(std::string column, std::string_view value, std::string_view stored);

  // The current table's figures so far (null between tables).
  const TableReport* Current() const { return current_; }

  // Times a step outside the stages into the report, however it ends.
  class PhaseTimer {
   public:
    PhaseTimer(ReportKeeper& keeper, RunStep step);
    ~PhaseTimer();

   private:
    RunReport& report_;
    RunStep step_;
    std::chrono::steady_clock::time_point start_;
  };

 private:
  // Counts one more of `column` in `tally`, keeping the first one whole.
  template <typename Tally>
  void Count(std::vector<Tally>& tally, std::string column, std::string_view before, std::string_view after);

  RunReport& report_;
  TableReport* current_ = nullptr;
  Where where_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace sorvan
