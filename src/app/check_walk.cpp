// The check walk before the purge (also the dry run's): every stage through
// a writer that only checks, with the target's unique columns watched for
// values the legacy data repeats.
#include <algorithm>

#include "app/import_run_impl.h"
#include "target/maintenance.h"
#include "target/checking_writer.h"
#include "target/target_checks.h"

namespace sorvan {

void ImportRun::Impl::CheckWalk() {
  keeper_.NewFigures(FiguresFrom::kCheck);
  WholeWalk walk(*this, kCheckWalkCaption);
  target::Connection& connection = components_.IB_Torvale;
  target::CheckingWriter writer(connection);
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

  product_repeats_.clear();
  for (const stages::Stage& stage : stages::StageTable()) RunStage(stage, walk, writer);
  // What the tables would hold: the purge empties them, the walk fills them.
  keeper_.RowsAfter([&writer](std::string_view table) { return writer.Rows(table); });
  for (const target::RepeatedValue& repeat : writer.DroppedRepeats()) product_repeats_[repeat.again] = repeat;
  stages::PrepareStatementsBeside(components_);
  target::PrepareMaintenanceStatements(components_.QExec, purge_plan_, stages::GeneratorOrder());
}

}  // namespace sorvan
