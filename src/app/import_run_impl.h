// ImportRun's inside, shared by the files that define it: import_run.cpp
// (the run's order, the connect, the checks of the legacy folder and the
// target, the figures, the endings), check_walk.cpp (the walk that only
// checks) and dress_rehearsal.cpp (every row on the server, rolled back).
// Not for other callers.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/import_run.h"
#include "app/report_keeper.h"
#include "core/message_text.h"
#include "stages/import_components.h"
#include "stages/stage_progress.h"
#include "stages/stage_table.h"
#include "target/findings.h"
#include "target/purge_plan.h"
#include "target/record_figures.h"
#include "target/server_work.h"
#include "target/store_copy_reader.h"
#include "target/store_copy_restore.h"
#include "target/store_attachments.h"
#include "target/transaction_modes.h"

namespace sorvan {

class ImportRun::Impl final : private stages::StageProgress {
 public:
  explicit Impl(RunObserver& observer);

  RunOutcome Execute(const RunInputs& inputs);
  void CancelServerCall() { components_.IB_Torvale.CancelOperation(); }
  bool StopSeen() const { return stop_seen_; }
  RunPhase CurrentPhase() const { return phase_; }
  const RunReport& Report() const { return keeper_.Report(); }

 private:
  // kRehearsing is the dress rehearsal, kChecking the checks around it;
  // kFinished a run that imported every stage and set the generators but
  // lost a whole table on the way.
  using Phase = RunPhase;
  class WholeWalk;

  // The modes of the run's transaction for one run (Execute), from its
  // inputs: read-only in a dry run, commits held in the all-or-nothing
  // import, and the tables reserved once the reservation is held. Each is
  // restored as the run ends, once its failure is told and its transaction
  // ended.
  struct Modes {
    Modes(target::Transaction& transaction, const RunInputs& inputs);
    std::optional<target::ReadOnly> read_only;
    std::optional<target::CommitsHeld> commits_held;
    std::unique_ptr<target::TablesReserved> reserved;
  };

  // The all-or-nothing import: every change waits for the one commit at
  // the end (the run's settings say so, and its modes hold the commits).
  bool AllOrNothing() const { return inputs_.settings.single_transaction; }
  target::CommitRule Commits() const {
    return AllOrNothing() ? target::CommitRule::kAtEnd : target::CommitRule::kEachChange;
  }

  // The run itself, after the connect: the checks, the check walk, the dress
  // rehearsal, the purge, the stages, the generators. Throws every failure.
  void CheckPurgeAndImport(Modes& modes);
  bool ConfigureAndConnect();
  // Ends the run as a failed connect with `text` after the first line; false.
  bool ConnectFailed(const std::string& text);
  void PointAndCheckLegacyTables();
  // A legacy folder without a single live record in any walked table must
  // not empty a target that holds rows, unless the settings allow it. A
  // single empty table imports nothing and is told at the end, with the
  // rows its target table held (counted here, under the reservation).
  void CheckEmptyLegacyTables();
  // Triggers of the replaced tables that act outside the run's transaction
  // are told; those that write there refuse the default mode, whose dress
  // rehearsal would leave their writes behind, unless the settings accept
  // it. The store's triggers are never altered.
  void CheckTriggersActingOutside();
  // Reserves the tables the run replaces and those referring to them, and
  // looks at who else is connected: an earlier run of ours whose process
  // is gone and whose connection is idle is ended (a dry run only says so);
  // an import running now, or a connection of ours that works though its
  // process is not seen, refuses the run; so does any other program
  // connected, unless the settings accept them (told as a notice).
  // Returns the mode that keeps the reservation (none for a dry run that
  // goes on unreserved). (store_connections.cpp)
  std::unique_ptr<target::TablesReserved> HoldTheStore();
  // The look at the other connections; `before_purge`: again, just before
  // the tables are emptied (a program connected meanwhile refuses the run).
  void CheckOtherConnections(bool before_purge);
  std::vector<target::JudgedAttachment> JudgeOthers();
  void EndDeadRuns(const std::vector<target::Attachment>& dead);
  // Rules the database checks at every commit (triggers ON TRANSACTION
  // COMMIT) refuse the default mode, which would meet them only after the
  // purge; the all-or-nothing mode meets them at its one commit.
  void CheckCommitTriggers();
  // What the server counted as written, since `before`, to the store's
  // tables the run does not replace: writes in the run's transaction refuse
  // the run (they would be committed with it), and so do writes committed
  // outside it (autonomous) by triggers the run did not name; those the run
  // named and the settings accept are told. `before` is read before the
  // first change of the walk watched (the dress rehearsal, or the
  // all-or-nothing import), the second reading is taken here.
  void CheckWritesToOtherTables(const target::RecordFigures& before, bool rehearsal);
  // A run that puts a copy back rather than importing the legacy folder.
  bool Restoring() const { return !inputs_.restore_copy.empty(); }
  // Writes the copy of every row of the replaced tables and of the
  // generators, in the run's transaction, to a new file in the copy folder,
  // synced to disk; a dry run only measures it. Throws, naming the file,
  // when it cannot be written whole: the purge never runs without it.
  // (store_copy.cpp)
  void KeepCopy();
  // The copy to put back: whole and unaltered (its digest), of this very
  // database, and not older than a copy a later run kept of it (unless the
  // inputs accept it, told as a notice); every statement it holds prepared
  // against the store as it is now.
  void CheckTheCopy();
  // The copy's rows into the emptied tables, and its generators' values.
  void RestoreTheCopy();
  // Tells the technician now and keeps it in the report.
  void Tell(const std::string& text);
  // Starts a step the operator sees, and keeps its caption for a failure
  // that must say where it happened.
  void StartStep(const std::string& caption);
  // Every stage through a writer that only checks.
  void CheckWalk();
  // The purge and every stage on the server, in the run's transaction with
  // its commits held back, then rolled back (keeping the reservation).
  void DressRehearsal();
  // Runs one stage, keeping its figures in the report.
  void RunStage(const stages::Stage& stage, stages::StageProgress& progress, target::RowWriter& writer);
  // A stage that read records but wrote no row because every one was
  // dropped: a loss is never a success. Before the purge and in the
  // all-or-nothing mode it fails at once; after the purge in the default
  // mode the later stages still run and the run fails at its end.
  void CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures);
  // The failure's text with what it left in the target.
  // `commit_refused`: the server refused a commit; what it held back is
  // undone first, and what the replaced tables hold is counted.
  std::string AfterFailure(std::string failure, bool connection_lost, bool commit_refused = false);
  void FinishReport(const std::string& failure);
  std::string SuccessText() const;
  void OnTextCut(const target::Field& field, std::string_view table, std::string_view before, std::string_view after,
                 target::TextChange change);
  ReportKeeper::Where WhereIn(const stages::Stage& stage);
  // After every record: a stop asked for ends the run there.
  void StopIfAsked();
  // Between two checks: the front end's moment, and a stop asked for.
  void Checkpoint();
  // The rows each replaced table holds, into the report.
  void CountRowsBefore();

  // StageProgress of the import itself: to the report and the observer.
  void RecordsToWalk(int32_t count) override { observer_.RecordsToWalk(count); }
  void RecordDone() override;
  void ProductDropped(const std::string& code, const std::string& reason, uint32_t record) override;
  // A product dropped in a walk: kept in the report, and told when `tell`.
  // A record the check walk found repeating an earlier record's key, that
  // earlier one not dropped in this walk, is told in the check walk's words
  // (both records); the server's own text goes to the report only.
  void Dropped(const std::string& code, const std::string& reason, uint32_t record, bool tell);
  void StockZeroed(const std::string& code, const std::string& reason) override;
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override;

  RunObserver& observer_;
  RunInputs inputs_;
  stages::ImportComponents components_;
  // The legacy tables in the order the run points them at the folder.
  const std::vector<legacy::LegacyTable*> legacy_tables_ = stages::LegacyTablesOf(components_);
  RunOutcome outcome_ = RunOutcome::kNotRun;
  std::atomic<Phase> phase_{Phase::kChecking};
  ReportKeeper keeper_;
  // How the purge empties the tables under the store's keys among them:
  // decided once under the reservation, followed by the dress rehearsal and
  // the purge.
  target::PurgePlan purge_plan_;
  // Tables left without rows after the purge (default mode), one text each.
  std::vector<std::string> emptied_tables_;
  // The rows each target table whose legacy table has no record held
  // before the run.
  std::map<std::string, int64_t, std::less<>> rows_before_;
  // The store's tables referring to the replaced ones, reserved for reading.
  std::vector<std::string> referring_;
  // Other connections accepted by the settings (their ids), told once.
  std::vector<int64_t> accepted_connections_;
  // A dry run's words on an earlier run's connection were said.
  bool dead_runs_told_ = false;
  target::IdleProbe idle_probe_;
  // The checks found triggers of the replaced tables writing outside the
  // run's transaction: rows then go one per execution, so each fires once
  // per row.
  bool outside_writers_ = false;
  // Set by CheckWritesToOtherTables when it refuses the run after triggers
  // committed writes outside its transaction: they stay whatever is undone.
  bool outside_writes_stay_ = false;
  // The copy being put back, as its file's header describes it, and the
  // restorer that checked it against the store (kept for the run that puts
  // it back).
  target::CopyFileHeader restored_;
  std::unique_ptr<target::CopyRestorer> restorer_;
  // Set by AfterFailure: the failed run left the target as it was.
  bool changed_nothing_ = false;
  // The step under way (its caption, empty before the first), and the
  // table a stage is writing in it (empty between stages): where a lost
  // connection is told to have happened.
  std::string step_;
  std::string stage_table_;
  // The products the check walk dropped as repeats, by record; and the
  // product records dropped in the walk under way.
  std::map<uint32_t, target::RepeatedValue> product_repeats_;
  std::set<uint32_t> dropped_records_;
  // The operator's stop request reached the run (read by another thread).
  std::atomic<bool> stop_seen_{false};
};

// The check's and the dress rehearsal's face towards the operator: one step
// with one walk over every record of every walked table, the stages' own
// walks folded into it. Drops are kept in the report, not told as they come:
// the real run will tell them.
class ImportRun::Impl::WholeWalk final : public stages::StageProgress {
 public:
  WholeWalk(Impl& run, const char* caption) : run_(run) {
    int64_t total = 0;
    for (const stages::Stage& stage : stages::StageTable()) {
      if (stage.walks != nullptr) total += (run.components_.*stage.walks).RecordCount();
    }
    run.StartStep(caption);
    run.observer_.RecordsToWalk(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  }
  void RecordsToWalk(int32_t) override {}
  void RecordDone() override { run_.RecordDone(); }
  void ProductDropped(const std::string& code, const std::string& reason, uint32_t record) override {
    run_.Dropped(code, reason, record, false);
  }
  void StockZeroed(const std::string& code, const std::string& reason) override {
    run_.keeper_.StockZeroed(ShownValue(code), ShownValue(OneLine(reason)));
  }
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override {
    run_.ValueLeftOut(table, column, value, stored);
  }

 private:
  Impl& run_;
};

}  // namespace sorvan
