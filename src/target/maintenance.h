// The two uses of the scratch query: emptying the six target tables before an
// import, and setting the key generators to the highest imported key after it;
// and the check, before either, that every statement they run can be prepared.
// Table, generator and column names come only from the constants below; they
// are checked to be plain SQL identifiers before they reach a statement.
#pragma once

#include <span>
#include <string_view>

#include "target/query.h"
#include "target/transaction.h"

namespace sorvan::target {

struct GeneratorLink {
  std::string_view table;
  std::string_view generator;
  std::string_view key_column;
};

// The purge, in order.
std::span<const std::string_view> PurgeStatements();
// The generators resynchronised at the end of the run, in order.
std::span<const GeneratorLink> Generators();

// Runs the six DELETEs in order and commits them together: when one fails,
// the purge is rolled back and nothing is emptied. A lock held by another
// program, and another table's foreign key on the rows, are told in the
// operator's words, with the server's message after them.
void PurgeTargetTables(Query& scratch, Transaction& transaction);

// Prepares every purge and generator statement without running it.
void PrepareMaintenanceStatements(Query& scratch);

// AlteraGenerator for the five generators, in order.
void ResyncGenerators(Query& scratch);

// Sets `generator` to the highest value of `campo` in `tabela` (0 for an
// empty table) and commits it.
void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator,
                     std::string_view campo);

}  // namespace sorvan::target
