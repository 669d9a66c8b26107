// The two rehearsals before the purge: every stage through a writer that
// only checks (also the dry run), and, in the default mode, the purge and
// every row on the server in the run's transaction, rolled back.
#include <algorithm>

#include "app/import_run_impl.h"
#include "target/maintenance.h"
#include "target/record_figures.h"
#include "target/rehearsal_writer.h"
#include "target/target_checks.h"
#include "target/transaction_modes.h"

namespace sorvan {

void ImportRun::Impl::Rehearse() {
  report_.figures_from = FiguresFrom::kCheck;
  WholeWalk walk(*this, kRehearsalCaption);
  target::Connection& connection = components_.IB_Torvale;
  target::RehearsalWriter writer(connection);
  // The datasets must never outlive their writer's statements.
  struct BackToServer {
    stages::ImportComponents& c;
    ~BackToServer() { stages::WriteThrough(c, c.ServerRows); }
  } back{components_};
  for (const stages::Stage& stage : stages::StageTable()) {
    const auto& written = stage.target->columns;
    for (const std::string& column : target::UniqueColumns(connection, stage.Table())) {
      if (std::find(written.begin(), written.end(), column) == written.end()) continue;
      const bool key = column == stage.target->Key();
      // The clients' keys are numbered by the run; a walk never repeats them.
      if (key && stage.key_field.empty()) continue;
      // Products keep their guard: a repeated value drops that record.
      writer.CheckUnique(stage.Table(), column, key ? stage.key_field : std::string_view(),
                         stage.refused == stages::RefusedRecord::kIsDropped);
    }
  }
  stages::WriteThrough(components_, writer);

  for (const stages::Stage& stage : stages::StageTable()) RunStage(stage, walk, writer);
  stages::PrepareStatementsBeside(components_);
  target::PrepareMaintenanceStatements(components_.QExec, purge_plan_, stages::GeneratorOrder());
}

void ImportRun::Impl::DressRehearsal() {
  ReportKeeper::PhaseTimer timer(keeper_, RunStep::kRehearsal);
  WholeWalk walk(*this, kDressRehearsalCaption);
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  // Nothing of the rehearsal may be committed: the per-row commits are held
  // back until it has been rolled back.
  const target::CommitsHeld held(tr);
  // Rows in blocks, unless triggers that write outside the transaction
  // would fire again for each block resent.
  target::ServerWriter::Grouping rows(components_.ServerRows,
                                      outside_writers_ ? target::RowGrouping::kOneByOne : target::RowGrouping::kBlocks);
  keeper_.ClearTables();  // the server's verdict replaces the check's
  report_.figures_from = FiguresFrom::kRehearsal;
  const target::RecordFigures before = target::ReadRecordFigures(components_.IB_Torvale);
  target::RunPurgeStatements(components_.QExec, purge_plan_);
  stages::WriteThrough(components_, components_.ServerRows);
  for (const stages::Stage& stage : stages::StageTable()) RunStage(stage, walk, components_.ServerRows);
  CheckWritesToOtherTables(before, true);
  tr.RollbackRetaining();
}

}  // namespace sorvan
