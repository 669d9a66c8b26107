// The triggers of the replaced tables that act outside the run's
// transaction, as far as the target's system tables tell: an active trigger
// that fires on INSERT or DELETE (or on UPDATE, for a table whose columns
// the purge clears first: `updated`) whose source, or the source of a procedure
// or function it calls (followed through RDB$DEPENDENCIES; for a packaged
// one, its package's body), holds
// IN AUTONOMOUS TRANSACTION or EXECUTE STATEMENT ... ON EXTERNAL, or whose
// source the database does not keep (what it does cannot be told); and the
// generators those triggers and routines advance. A rollback undoes none of
// that: what such a trigger writes during the dress rehearsal, or during an
// all-or-nothing import that is undone, stays. Names reach no statement's
// text. The Connection must be connected.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

struct OutsideTriggers {
  // One line per trigger that writes (or may write) outside the
  // transaction: "T_FILA (PRODUTOS): IN AUTONOMOUS TRANSACTION".
  std::vector<std::string> writers;
  // One line per trigger that advances a generator:
  // "T_LOG (CLIENTES): gerador GEN_LOG".
  std::vector<std::string> generators;
};

OutsideTriggers FindTriggersActingOutside(Connection& connection, std::span<const std::string_view> tables,
                                          const std::vector<std::string>& updated = {});

}  // namespace sorvan::target
