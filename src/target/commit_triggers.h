// The database's triggers ON TRANSACTION COMMIT (RDB$TRIGGER_TYPE 8195),
// active ones: a rule checked there meets every commit, a commit retaining
// included. The default mode commits each row by itself after the purge, and
// its dress rehearsal never commits, so such a rule is met by the real run
// only, the tables already emptied; the all-or-nothing mode commits once,
// at its end, and is undone whole when refused. The Connection must be
// connected.
#pragma once

#include <string>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

struct CommitTrigger {
  std::string name;
};

std::vector<CommitTrigger> FindCommitTriggers(Connection& connection);

}  // namespace sorvan::target
