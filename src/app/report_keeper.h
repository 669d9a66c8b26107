// ReportKeeper: a run's report and the one place where it is filled; others
// only read it. The run tells it when it begins (its modes), the client
// library it connected with, when a table's walk begins and ends (with the
// rows its writer counted), each thing a stage reports (a record done, a
// product dropped, a stock written as 0, a text cut to its column, a value a
// display form left out), what it told the technician, where its figures
// come from, whether its rows are committed, and how it ended. Where a first
// example came from (the legacy file and record) is asked of the `where`
// given when the table's walk began. It also times the phases before the
// import.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run_report.h"

namespace sorvan {

class ReportKeeper {
 public:
  // A new report, for a run in these modes.
  void Begin(bool dry_run, bool single_transaction);
  const RunReport& Report() const { return report_; }

  // Reads what the server has done for the run so far; from here on each
  // phase and table walk that ends normally carries what it cost the server.
  // Cleared by Begin.
  void MeasureServerWith(std::function<target::ServerWork()> read) { read_server_ = std::move(read); }

  // The client library the run connected with, as the report shows it.
  void ClientLibrary(std::string text) { report_.client_library = std::move(text); }
  // The database the run works on.
  void Store(StoreReport store) { report_.store = std::move(store); }
  // The rows each replaced table holds before anything is deleted.
  void RowsBefore(std::vector<TableRowsBefore> rows) { report_.rows_before = std::move(rows); }
  // The rows of those tables after the run (or the dry run's walk), as
  // `rows(table)` gives them.
  void RowsAfter(const std::function<int64_t(std::string_view table)>& rows);
  // The copy of what the run replaces (or, for a dry run, would keep).
  void Copy(CopyReport copy) { report_.copy = std::move(copy); }
  // The run puts back the copy in `file`.
  void Restoring(std::string file) { report_.restored_from = std::move(file); }
  // Something the run told the technician.
  void Notice(std::string text) { report_.notices.push_back(std::move(text)); }
  // The tables' figures from here on come from `from`; an earlier walk's
  // are forgotten (the server's verdict replaces the check's, what is done
  // replaces what would be).
  void NewFigures(FiguresFrom from);
  // Whether the rows counted are in the database.
  void RowsCommitted(bool committed) { report_.rows_committed = committed; }
  // What the store holds after a refused commit, counted: the rows of each
  // table named, committed.
  void RowsHeld(const std::vector<std::pair<std::string, int64_t>>& held);
  // The run (or dry run) went through.
  void Finished() { report_.finished = true; }
  // The run failed with `failure` (as shown); `files` say how each legacy
  // file was read.
  void Failed(std::string failure, std::vector<LegacyFileReport> files);

  // The legacy file and the current record's number, for first examples.
  struct Where {
    std::string file;
    std::function<uint32_t()> record;
  };

  // A table's walk begins; its figures go to a new line of the report, with
  // the rows the table held before the run when they were counted (-1 not).
  void StartTable(std::string_view table, Where where, int64_t rows_before = -1);
  // The walk ended (or failed): `rows` written in it with `executions` of
  // statements, its seconds, and the records read but neither written nor
  // dropped (skipped on purpose).
  void EndTable(int64_t rows, int64_t executions);

  void RecordDone();
  // A product not imported, with its record in the walked file; `server`:
  // the server's own text, when `reason` words what it refused.
  void Dropped(const std::string& code, const std::string& reason, uint32_t record, const std::string& server = {});
  void StockZeroed(const std::string& code, const std::string& reason);
  void TextCut(std::string column, std::string_view before, std::string_view after);
  // A text stored with a character the database cannot hold replaced.
  void TextReplaced(std::string column, std::string_view before, std::string_view after);
  void ValueLeftOut(std::string column, std::string_view value, std::string_view stored);

  // The current table's figures so far (null between tables).
  const TableReport* Current() const { return current_; }
  // The figures of the table whose walk ended last (null before any).
  const TableReport* Last() const { return report_.tables.empty() ? nullptr : &report_.tables.back(); }

  // Times a phase before the import into the report, however it ends.
  class PhaseTimer {
   public:
    PhaseTimer(ReportKeeper& keeper, RunPhase phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

   private:
    ReportKeeper& keeper_;
    RunPhase phase_;
    std::optional<target::ServerWork> server_at_start_;
    std::chrono::steady_clock::time_point start_;
    int exceptions_at_start_;
  };

 private:
  // Counts one more of `column` in `tally`, keeping the first one whole.
  template <typename Tally>
  void Count(std::vector<Tally>& tally, std::string column, std::string_view before, std::string_view after);

  // The walked file's current record (0 outside a walk).
  uint32_t RecordHere() const;
  // The server's figures now, or none when they cannot be had (they are for
  // the record and never stop a run).
  std::optional<target::ServerWork> ServerNow() const;
  // What the server did since `start`, when both readings were had.
  std::optional<target::ServerWork> ServerSince(const std::optional<target::ServerWork>& start) const;

  RunReport report_;
  TableReport* current_ = nullptr;
  Where where_;
  std::chrono::steady_clock::time_point started_;
  std::function<target::ServerWork()> read_server_;
  std::optional<target::ServerWork> server_at_table_start_;
  int exceptions_at_table_start_ = 0;
};

}  // namespace sorvan
