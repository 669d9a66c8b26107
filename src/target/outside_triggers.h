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

// What a trigger's or a routine's source says.
struct SourceSays {
  bool autonomous = false;  // IN AUTONOMOUS TRANSACTION
  bool external = false;    // EXECUTE STATEMENT ... ON EXTERNAL
  bool no_source = false;   // the database keeps no source: what it does cannot be told
  bool Any() const { return autonomous || external || no_source; }
};

// A procedure or function a trigger calls (directly or through others)
// whose source says it acts outside the transaction.
struct RoutineActing {
  bool procedure = true;  // or a function
  std::string name;       // PACKAGE.NAME for a packaged one
  SourceSays says;
};

// A trigger that writes (or may write) outside the transaction.
struct OutsideWriter {
  std::string trigger;
  std::string table;
  SourceSays says;  // its own source
  std::vector<RoutineActing> routines;
};

// A trigger that advances a generator.
struct GeneratorAdvanced {
  std::string trigger;
  std::string table;
  std::string generator;
};

struct OutsideTriggers {
  std::vector<OutsideWriter> writers;
  std::vector<GeneratorAdvanced> generators;
};

OutsideTriggers FindTriggersActingOutside(Connection& connection, std::span<const std::string_view> tables,
                                          const std::vector<std::string>& updated = {});

}  // namespace sorvan::target
