/*
 * Collects what a run does into one RunReport. StartTable adds a line to the report and points
 * current_ at it, the calls made for each record add to that line, and EndTable completes it and
 * clears the pointer; outside a walk those calls change nothing. PhaseTimer does the same for a
 * phase through its own lifetime. Both read the server at the start and again at a normal end, and
 * store the difference, or nothing when a reading is missing.
 */
#include "app/report_keeper.h"

#include <algorithm>
#include <exception>

#include "core/failure.h"

namespace sorvan {

void ReportKeeper::Begin(bool dry_run, bool single_transaction) {
  report_ = RunReport{};
  report_.dry_run = dry_run;
  report_.single_transaction = single_transaction;
  current_ = nullptr;
  where_ = {};
  read_server_ = nullptr;
}

void ReportKeeper::NewFigures(FiguresFrom from) {
  report_.tables.clear();
  // The clear above destroyed the line current_ pointed to, so the pointer has to go with it;
  // figures reported before the next StartTable are then ignored.
  current_ = nullptr;
  report_.figures_from = from;
}

void ReportKeeper::RowsHeld(const std::vector<std::pair<std::string, int64_t>>& held) {
  for (TableReport& t : report_.tables) {
    for (const auto& [table, rows] : held) {
      // A table that `held` does not name keeps the rows its walk counted.
      if (t.table == table) t.rows = rows;
    }
  }
  report_.rows_committed = true;
}

void ReportKeeper::RowsAfter(const std::function<int64_t(std::string_view table)>& rows) {
  for (TableRowsBefore& t : report_.rows_before) t.after = rows(t.table);
}

void ReportKeeper::Failed(std::string failure, std::vector<LegacyFileReport> files) {
  report_.failure = std::move(failure);
  report_.files = std::move(files);
}

void ReportKeeper::StartTable(std::string_view table, Where where, int64_t rows_before) {
  TableReport started;
  started.table = std::string(table);
  started.legacy_file = where.file;
  started.rows_before = rows_before;
  report_.tables.push_back(std::move(started));
  // The pointer holds only until the vector grows or is cleared, which is why it is set anew for
  // each walk.
  current_ = &report_.tables.back();
  where_ = std::move(where);
  exceptions_at_table_start_ = std::uncaught_exceptions();
  server_at_table_start_ = ServerNow();
  // The clock starts last, so the server reading above is not charged to the table.
  started_ = std::chrono::steady_clock::now();
}

void ReportKeeper::EndTable(int64_t rows, int64_t executions) {
  if (!current_) return;
  current_->rows = rows;
  current_->executions = executions;
  current_->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // With 100 records read, 95 rows written and 3 products dropped, 2 were skipped. A walk that
  // writes more rows than it read records would go negative, hence the floor of 0.
  current_->skipped = std::max<int64_t>(0, current_->records - current_->rows - current_->dropped);
  // A walk left by a failure asks the server nothing more.
  if (std::uncaught_exceptions() == exceptions_at_table_start_) current_->server = ServerSince(server_at_table_start_);
  current_ = nullptr;
  where_ = {};
}

void ReportKeeper::RecordDone() {
  if (current_) ++current_->records;
}

void ReportKeeper::Dropped(const std::string& code, const std::string& reason, uint32_t record,
                           const std::string& server) {
  if (!current_) return;
  ++current_->dropped;
  current_->dropped_products.push_back({code, reason, record, server});
}

void ReportKeeper::StockZeroed(const std::string& code, const std::string& reason) {
  if (!current_) return;
  ++current_->stock_zeroed;
  current_->zeroed_stocks.push_back({code, reason, RecordHere()});
}

uint32_t ReportKeeper::RecordHere() const { return where_.record ? where_.record() : 0; }

void ReportKeeper::TextCut(std::string column, std::string_view before, std::string_view after) {
  if (current_) Count(current_->cuts, std::move(column), before, after);
}

void ReportKeeper::TextReplaced(std::string column, std::string_view before, std::string_view after) {
  if (current_) Count(current_->replaced, std::move(column), before, after);
}

void ReportKeeper::ValueLeftOut(std::string column, std::string_view value, std::string_view stored) {
  if (current_) Count(current_->left_out, std::move(column), value, stored);
}

template <typename Tally>
void ReportKeeper::Count(std::vector<Tally>& tally, std::string column, std::string_view before,
                         std::string_view after) {
  // A column's first value is stored whole and later ones just raise its count, so the tally holds
  // one entry per column however many records are hit.
  for (Tally& seen : tally) {
    if (seen.column == column) {
      ++seen.count;
      return;
    }
  }
  tally.push_back({std::move(column), 1, where_.file, RecordHere(), std::string(before), std::string(after)});
}

std::optional<target::ServerWork> ReportKeeper::ServerNow() const {
  if (!read_server_) return std::nullopt;
  // A reading the server refuses, or cannot answer (the connection gone, the
  // call cancelled), leaves the figures out: the step that needs the server
  // next meets the same cause and says so. Read in destructors too, so
  // nothing may leave here.
  try {
    return read_server_();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::optional<target::ServerWork> ReportKeeper::ServerSince(const std::optional<target::ServerWork>& start) const {
  if (!start) return std::nullopt;
  const std::optional<target::ServerWork> now = ServerNow();
  if (!now) return std::nullopt;
  return *now - *start;
}

ReportKeeper::PhaseTimer::PhaseTimer(ReportKeeper& keeper, RunPhase phase)
    : keeper_(keeper),
      phase_(phase),
      server_at_start_(keeper.ServerNow()),
      start_(std::chrono::steady_clock::now()),
      exceptions_at_start_(std::uncaught_exceptions()) {}

ReportKeeper::PhaseTimer::~PhaseTimer() {
  // Taken before the server is asked, so that the reading does not lengthen the phase; the
  // constructor likewise reads the server before it starts the clock.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // A phase left by a failure asks the server nothing more.
  std::optional<target::ServerWork> server;
  if (std::uncaught_exceptions() == exceptions_at_start_) server = keeper_.ServerSince(server_at_start_);
  keeper_.report_.phases.push_back({phase_, seconds, server});
}

}  // namespace sorvan
