// The walk every stage that reads a legacy table makes: it tells how many
// records it will walk (the table's own count), then for each record does
// the stage's work, moves to the next record and tells the record done. A
// failure of a record's work leaves with a second line that says where: the
// file and the record, and for a value that could not be converted or stored
// (a key that would be cut), the legacy field it came from.
#pragma once

#include "core/failure.h"
#include "core/record_place.h"
#include "legacy/field_reader.h"
#include "legacy/legacy_table.h"
#include "stages/stage_progress.h"

namespace sorvan::stages {

template <typename Work>
void WalkRecords(StageProgress& progress, legacy::LegacyTable& table, Work&& work) {
  progress.RecordsToWalk(table.RecordCount());
  table.First();
  while (!table.Eof()) {
    try {
      work();
    } catch (const UnsettledValue& e) {
      throw LocatedFailure(std::string(e.what()) + "\n" +
                           RecordLine(table.FileLabel(), table.LastFieldRead(), table.RecNo()));
    } catch (const RunStopped&) {
      throw;
    } catch (const LocatedFailure&) {
      throw;
    } catch (const ValueFailure& e) {
      throw LocatedFailure(std::string(e.what()) + "\n" +
                           RecordLine(table.FileLabel(), table.LastFieldRead(), table.RecNo()));
    } catch (const Failure& e) {
      throw LocatedFailure(std::string(e.what()) + "\n" + RecordLine(table.FileLabel(), {}, table.RecNo()));
    }
    table.Next();
    progress.RecordDone();
  }
}

}  // namespace sorvan::stages
