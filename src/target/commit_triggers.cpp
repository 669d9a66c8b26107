/*
 * Reads the names of the active commit triggers from the system tables, through the connection's
 * default transaction, by sequence and then by name.
 */
#include "target/commit_triggers.h"

#include "target/catalog_query.h"

namespace sorvan::target {

std::vector<CommitTrigger> FindCommitTriggers(Connection& connection) {
  std::vector<CommitTrigger> found;
  // A null RDB$TRIGGER_INACTIVE counts as active, and TRIM takes off the padding of system names.
  for (const TextRow& row : ReadRows(connection,
                                     "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS "
                                     "WHERE RDB$RELATION_NAME IS NULL AND RDB$TRIGGER_TYPE = 8195 "
                                     "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
                                     "ORDER BY RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME")) {
    found.push_back({row[0].value_or("")});
  }
  return found;
}

}  // namespace sorvan::target
