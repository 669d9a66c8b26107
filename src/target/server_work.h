// What the server did for the run's attachment, as it counts it itself
// (MON$RECORD_STATS and MON$IO_STATS of MON$ATTACHMENTS): rows inserted,
// updated and deleted, record versions backed out, purged and expunged
// (garbage removed), records read, and pages read, written, fetched and
// marked. The figures only grow; two readings subtracted tell what a step
// cost the server, and explain a slow one by counts rather than guesses.
//
// Each reading starts a short read-only transaction of its own on the
// attachment (the monitoring snapshot is kept per transaction), so the
// run's transaction and what it reserves go on untouched. The Connection
// must be connected.
#pragma once

#include <cstdint>

#include "target/connection.h"

namespace sorvan::target {

struct ServerWork {
  int64_t inserts = 0;
  int64_t updates = 0;
  int64_t deletes = 0;
  int64_t backouts = 0;  // versions undone (a rollback, a dead transaction's)
  int64_t purges = 0;    // old versions removed from a record
  int64_t expunges = 0;  // deleted records removed whole
  int64_t sequential_reads = 0;
  int64_t indexed_reads = 0;
  int64_t page_reads = 0;  // from disk
  int64_t page_writes = 0;
  int64_t page_fetches = 0;  // from the page cache
  int64_t page_marks = 0;    // changed in the cache

  ServerWork operator-(const ServerWork& earlier) const;
};

ServerWork ReadServerWork(Connection& connection);

}  // namespace sorvan::target
