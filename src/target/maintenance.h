// The two uses of the scratch query: emptying the six target tables before an
// import, and setting the key generators to the highest imported key after it.
// Table, generator and column names come only from the constants below; they
// are checked to be plain SQL identifiers before they reach a statement.
#pragma once

#include <span>
#include <string_view>

#include "target/query.h"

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

void PurgeTargetTables(Query& scratch);

// Sets `generator` to the highest value of `campo` in `tabela` (0 for an
// empty table) and commits it.
void AlteraGenerator(Query& scratch, std::string_view tabela, std::string_view generator,
                     std::string_view campo);

}  // namespace sorvan::target
