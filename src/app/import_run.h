// ImportRun: the whole migration behind the import button. Button1Click
// connects, reserves the tables it replaces for its own transaction (no
// other writer until the generators are set), checks the six legacy tables,
// the target's tables and the store's other tables that refer to them, and
// walks every stage without writing (the same stage code through a writer
// that only checks, see target/rehearsal_writer.h). In the default mode it
// then holds a dress rehearsal: the purge and every row of every stage
// executed on the server exactly as the run will, then undone. Only then it
// empties the target tables, runs the stages in order, sets the key
// generators, reports success and closes the front end. A failed connect
// re-enables the button; any other failure ends the run where it happened.
// Execute is the click with the front end's general failure handler around
// it: it says what the target holds after the failure and, when rows were
// already replaced one by one, first sets the generators to their tables'
// highest keys.
// The RunView must outlive the run; the run owns every component it uses.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/run_report.h"
#include "app/run_view.h"
#include "app/settings.h"
#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "target/row_writer.h"

namespace sorvan {

// kVerified: a dry run found that the import would go through.
// kInterrupted: the operator asked the run to stop.
enum class RunOutcome { kNotRun, kSuccess, kVerified, kConnectFailed, kFailed, kInterrupted };

inline constexpr const char* kSuccessText = "Importação realizada com sucesso!!!";
inline constexpr const char* kConnectFailureText = "Falha ao conectar no banco de dados!!!";
inline constexpr const char* kRehearsalCaption = "Verificando os dados...";
inline constexpr const char* kDressRehearsalCaption = "Testando cada linha no banco de dados...";
inline constexpr const char* kPurgeCaption = "Apagando os dados antigos...";
inline constexpr const char* kInterruptedText = "Importação interrompida pelo operador.";
inline constexpr const char* kNothingChangedText = "Nada foi apagado nem gravado no banco de dados.";

// The failure's text with a full stop appended unless it already ends in a
// character at or below '.' (such as '.', '!' or a blank).
std::string WithFullStop(const std::string& text);

class ImportRun : private stages::StageProgress {
 public:
  ImportRun(RunView& view, Settings settings, std::span<const stages::Stage> stages = stages::StageTable());

  // The settings of the next click.
  void SetSettings(Settings settings) { settings_ = std::move(settings); }
  // A dry run stops after the checks and the rehearsal: no DELETE, no
  // INSERT, no generator change, and only read-only transactions.
  void SetDryRun(bool dry_run) { dry_run_ = dry_run; }

  // The click: throws every failure but the connect's.
  void Button1Click();
  // The click inside the general failure handler (the error box).
  RunOutcome Execute();

  // Asks the server to cancel the call the run is waiting on, so a stop
  // request is seen even then (the run looks for one between records). Safe
  // from another thread while the run goes.
  void CancelServerCall() { components_.IB_Torvale.CancelOperation(); }

  RunOutcome Outcome() const { return outcome_; }
  // Records dropped by the last run (or, when it stopped before the purge,
  // by its rehearsal), as its report counts them.
  int DroppedCount() const;
  stages::ImportComponents& Components() { return components_; }
  // What the last run did, or would do (complete once Execute has returned).
  const RunReport& Report() const { return report_; }
  // The success text, with the dropped products when there were any.
  std::string SuccessMessage() const;
  // "N produtos não foram importados:" and up to ten "code: reason" lines,
  // joined by `line_break`; then the same for the products whose stock was
  // written as 0; empty without either.
  std::string DroppedText(const std::string& line_break) const;

 private:
  // kChecking covers everything before the purge, the dress rehearsal
  // included; kFinished a run that imported every stage and set the
  // generators but lost a whole table on the way.
  enum class Phase { kChecking, kPurging, kImporting, kFinished };
  class RehearsalProgress;
  class PhaseTimer;

  bool ConfigureAndConnect();
  void PointAndCheckLegacyTables();
  // A walked legacy table without a live record must not empty a target
  // table that holds rows, unless the settings allow it.
  void CheckEmptyLegacyTables();
  void Rehearse();
  // The target dataset the stage fills.
  const target::Dataset* DatasetOf(const stages::Stage& stage);
  // The purge and every stage on the server, in the run's transaction with
  // its commits held back, then rolled back (keeping the reservation).
  void DressRehearsal();
  // One gauge over every record the stages walk, under `caption`.
  void StartWholeGauge(const char* caption);
  // A stage that read records but wrote no row because every one was
  // dropped: a loss is never a success. Before the purge and in the
  // all-or-nothing mode it fails at once; after the purge in the default
  // mode the later stages still run and the run fails at its end.
  void CheckStageWroteRows(const stages::Stage& stage, const TableReport& figures);
  // The failure's text with what it left in the target.
  std::string AfterFailure(std::string failure, bool connection_lost);
  // A record the current stage dropped, kept in its report.
  void Drop(const std::string& code, const std::string& reason);
  // Runs one stage, keeping its figures in the report.
  void RunStage(const stages::Stage& stage, stages::StageProgress& progress, const target::RowWriter& writer);
  void OnTextCut(const target::Field& field, std::string_view table, std::string_view before, std::string_view after);
  void FinishReport(const std::string& failure);

  // StageProgress, forwarded to the view; dropped products are kept here too.
  void SetCaption(const std::string& caption) override { view_.SetCaption(caption); }
  void GaugeSetProgress(int32_t v) override { view_.GaugeSetProgress(v); }
  void GaugeSetMaxValue(int32_t v) override { view_.GaugeSetMaxValue(v); }
  void GaugeAddProgress(int32_t s) override {
    RecordDone();
    view_.GaugeAddProgress(s);
  }
  void RecordDone() {
    if (current_table_) ++current_table_->records;
  }
  void ProcessEvents() override { Pump(); }
  // One pass of the view's event pump, then a stop asked for is a failure.
  void Pump();
  void ProductDropped(const std::string& code, const std::string& reason) override;
  void StockZeroed(const std::string& code, const std::string& reason) override;
  void KeepStockZeroed(const std::string& code, const std::string& reason);
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view value,
                    std::string_view stored) override;
  // One more of `column` in `tally`, the first with where it came from.
  void Tally(std::vector<TextCut>& tally, std::string column, std::string_view before, std::string_view after);

  RunView& view_;
  Settings settings_;
  std::span<const stages::Stage> stages_;
  stages::ImportComponents components_;
  RunOutcome outcome_ = RunOutcome::kNotRun;
  Phase phase_ = Phase::kChecking;
  bool dry_run_ = false;
  // Set by AfterFailure: the failed run left the target as it was.
  bool changed_nothing_ = false;
  RunReport report_;
  const stages::Stage* current_stage_ = nullptr;
  TableReport* current_table_ = nullptr;
  // Tables left without rows after the purge (default mode), one text each.
  std::vector<std::string> emptied_tables_;
};

}  // namespace sorvan
