// What the server itself counted as written, per table, for the run's
// attachment: the record figures of the monitoring tables (MON$TABLE_STATS
// joined to MON$RECORD_STATS), read twice and compared. The attachment's
// figures count what every transaction of the attachment wrote, its
// autonomous transactions included; the run's transaction's figures count
// only its own writes. The difference is what was committed outside the
// run's transaction, and stays whatever the run undoes.
//
// Firebird keeps one monitoring snapshot per transaction, taken at its first
// read of a MON$ table and kept until the transaction ends; a commit or
// rollback retaining does not refresh it (Firebird 3.0.11). So each reading
// starts a short read-only transaction of its own on the attachment, reads,
// and commits it; the run's transaction, and what it reserves, go on.
// The Connection must be connected and its transaction running.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

struct TableWrites {
  int64_t inserted = 0;
  int64_t updated = 0;
  int64_t deleted = 0;
  bool Any() const { return inserted != 0 || updated != 0 || deleted != 0; }
};

// One reading, per table of the database (system tables and global
// temporary tables left out).
struct RecordFigures {
  std::map<std::string, TableWrites, std::less<>> attachment;
  std::map<std::string, TableWrites, std::less<>> transaction;
  int64_t transaction_id = 0;  // the run's transaction at the reading
};

RecordFigures ReadRecordFigures(Connection& connection);

// What a table the run does not replace had written between two readings.
struct OtherTableWrites {
  std::string table;
  TableWrites in_run;   // in the run's transaction: undone with it, committed with it
  TableWrites outside;  // committed by other transactions of the attachment (autonomous): stays
};

// The tables other than `replaced` with any write between `before` and
// `after`, in name order. When the run's transaction changed in between
// (a commit retaining), the writes of the earlier one count as outside.
std::vector<OtherTableWrites> WritesToOtherTables(const RecordFigures& before, const RecordFigures& after,
                                                  std::span<const std::string_view> replaced);

}  // namespace sorvan::target
