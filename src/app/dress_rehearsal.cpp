// The dress rehearsal of the default mode: the purge and every row on the
// server, in the run's transaction, rolled back; the server's verdict on
// every row before anything is emptied for real.
#include "app/import_run_impl.h"
#include "target/maintenance.h"
#include "target/record_figures.h"
#include "target/transaction_modes.h"

namespace sorvan {

void ImportRun::Impl::DressRehearsal() {
  phase_ = Phase::kRehearsing;
  ReportKeeper::PhaseTimer timer(keeper_, RunPhase::kRehearsing);
  WholeWalk walk(*this, kDressRehearsalCaption);
  target::Transaction& tr = components_.IB_Torvale.DefaultTransaction();
  // Nothing of the rehearsal may be committed: the per-row commits are held
  // back until it has been rolled back.
  const target::CommitsHeld held(tr);
  // Rows in blocks, unless triggers that write outside the transaction
  // would fire again for each block resent.
  target::ServerWriter::Grouping rows(components_.ServerRows,
                                      outside_writers_ ? target::RowGrouping::kOneByOne : target::RowGrouping::kBlocks);
  keeper_.NewFigures(FiguresFrom::kDressRehearsal);  // the server's verdict replaces the check's
  const target::RecordFigures before = target::ReadRecordFigures(components_.IB_Torvale);
  // Undone at the mark, not by the rollback alone: the stages then insert
  // the same keys with nothing of the rehearsal left to remove first.
  target::UndoMark start(tr);
  target::RunPurgeStatements(components_.QExec, purge_plan_);
  stages::WriteThrough(components_, components_.ServerRows);
  for (const stages::Stage& stage : stages::StageTable()) RunStage(stage, walk, components_.ServerRows);
  CheckWritesToOtherTables(before, true);
  start.Undo();
  tr.RollbackRetaining();
  phase_ = Phase::kChecking;  // the last checks before the purge
}

}  // namespace sorvan
