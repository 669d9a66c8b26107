// The statements of a target dataset, generated line by line from its table
// and column list: SELECT (the row) and INSERT (what Post runs: one row of
// values, a parameter for each column the stage sets, NULL for the others).
#pragma once

#include <string>
#include <vector>

#include "target/dataset_definitions.h"

namespace sorvan::target {

struct DatasetStatements {
  std::vector<std::string> select, insert;
};

DatasetStatements GenerateStatements(const DatasetDefinition& definition);

// Lines joined with line feeds.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace sorvan::target
