// Checks of the target database made before anything in it changes, from
// its system tables:
//  - every table and column the import writes exists, and none of those
//    columns is computed;
//  - no column of those tables would refuse every row: a NOT NULL column in
//    the import's INSERT that its stage never assigns (the INSERT sends NULL
//    explicitly, so no default or trigger helps, and the row is refused
//    before it is sent), or a NOT NULL column absent from the INSERT that no
//    default, identity or BEFORE trigger fills;
//  - the five generators exist.
// Each check gives the first problem it finds as a finding naming the table
// and column (or generator), worded by the app layer. The Connection must
// be connected.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/connection.h"
#include "target/dataset_definitions.h"
#include "target/maintenance.h"

namespace sorvan::target {

struct SchemaProblem {
  enum class Kind {
    kReadOnly,         // name: the database
    kNoTable,          // name: the table
    kNoColumn,         // name: the table; column: the one the import writes
    kComputedWritten,  // a computed column the import writes
    kNotNullSentNull,  // a NOT NULL column the import always sends empty
    kNotNullUnfilled,  // a NOT NULL column the import leaves out, with nothing to fill it
    kNoGenerator,      // name: the generator
  };
  Kind kind = Kind::kNoTable;
  std::string name;
  std::string column = {};
  std::string server_text = {};  // the server's refusal, when it told
};

// The database accepts changes: not in read-only mode (a dry run, whose
// transactions only read, would not find it otherwise).
std::optional<SchemaProblem> ReadOnlyProblem(Connection& connection);
// Every table the import writes, with the columns each names and fills.
std::optional<SchemaProblem> TargetTablesProblem(Connection& connection, std::span<const WrittenTable> tables);
std::optional<SchemaProblem> GeneratorsProblem(Connection& connection, std::span<const GeneratorLink> generators);

// How many rows `table` (one of the program's own names) holds.
int64_t RowCount(Connection& connection, std::string_view table);

// The columns of `table` that alone make an active unique index (the
// primary key, a unique constraint or index), in name order.
std::vector<std::string> UniqueColumns(Connection& connection, std::string_view table);

}  // namespace sorvan::target
