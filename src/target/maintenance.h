// The two uses of the scratch query: emptying the target tables before an
// import, and setting the key generators to the highest imported key after
// it; and the check, before either, that every statement they run can be
// prepared. The tables and generators are the caller's (the stages'
// description); the purge's order, and the referring columns it clears
// first, are its plan's (purge_plan.h). The program's own names are checked
// to be plain SQL identifiers before they reach a statement; column names
// read from the system tables reach it quoted.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "target/purge_plan.h"
#include "target/query.h"
#include "target/transaction_modes.h"

namespace sorvan::target {

struct GeneratorLink {
  std::string_view table;
  std::string_view generator;
  std::string_view key_column;
};

using TableList = std::span<const std::string_view>;
using GeneratorList = std::span<const GeneratorLink>;

// Runs the plan in the scratch query's transaction, and commits nothing:
// the keys' columns to clear set to NULL, then a DELETE of every row of each
// table, in the plan's order. A statement the server refuses throws
// PurgeRefused (findings.h): a lock held by another program, another
// table's foreign key on the rows, or the server's text alone. A plan that
// is not Possible is refused the same way before any statement runs.
void RunPurgeStatements(Query& scratch, const PurgePlan& plan);

// The purge as one unit: the DELETEs, then `before_commit` (which may throw
// to call the purge off, a stop request for instance), then one commit for
// all of them under `rule` (at once, or with the rest at the end). When
// anything fails before that commit, the purge is undone (at the end's rule
// by the caller's rollback) and nothing is emptied.
void PurgeTargetTables(Query& scratch, Transaction& transaction, const PurgePlan& plan, CommitRule rule,
                       const std::function<void()>& before_commit = {});

// Prepares every purge and generator statement without running it.
void PrepareMaintenanceStatements(Query& scratch, const PurgePlan& plan, GeneratorList generators);

// AlteraGenerator for each generator, in order.
void ResyncGenerators(Query& scratch, GeneratorList generators);

// Sets `generator` to the highest value of `campo` in `tabela` (0 for an
// empty table) and commits it.
void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator, std::string_view campo);

}  // namespace sorvan::target
