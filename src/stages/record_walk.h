// The progress protocol every stage that reads a legacy table follows around
// its records: gauge reset to 0 of the table's record count, one pass of the
// event pump, then for each record the stage's work, the next record, one
// gauge step and one pass of the event pump.
#pragma once

#include "legacy/legacy_table.h"
#include "stages/stage_progress.h"

namespace sorvan::stages {

template <typename Work>
void WalkRecords(StageProgress& progress, legacy::LegacyTable& table, Work&& work) {
  progress.GaugeSetProgress(0);
  progress.GaugeSetMaxValue(table.RecordCount());
  progress.ProcessEvents();
  table.First();
  while (!table.Eof()) {
    work();
    table.Next();
    progress.GaugeAddProgress(1);
    progress.ProcessEvents();
  }
}

}  // namespace sorvan::stages
