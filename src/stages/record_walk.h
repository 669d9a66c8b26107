// The progress protocol every stage that reads a legacy table follows around
// its records: gauge reset to 0 of the table's record count, one pass of the
// event pump, then for each record the stage's work, the next record, one
// gauge step and one pass of the event pump. A failure of a record's work
// leaves with a second line that says where: the file and the record, and
// for a value that could not be converted, the legacy field it came from.
#pragma once

#include "core/failure.h"
#include "legacy/field_reader.h"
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
    try {
      work();
    } catch (const RunStopped&) {
      throw;
    } catch (const LocatedFailure&) {
      throw;
    } catch (const ValueFailure& e) {
      throw LocatedFailure(std::string(e.what()) + "\n" +
                           legacy::RecordLocation(table.FileLabel(), table.LastFieldRead(), table.RecNo()));
    } catch (const Failure& e) {
      throw LocatedFailure(std::string(e.what()) + "\n" + legacy::RecordLocation(table.FileLabel(), {}, table.RecNo()));
    }
    table.Next();
    progress.GaugeAddProgress(1);
    progress.ProcessEvents();
  }
}

}  // namespace sorvan::stages
