// The four statements of a target dataset, generated line by line from its
// table and column list: SELECT (the row), INSERT (what Post runs), and the
// UPDATE and DELETE a dataset carries for changed and removed rows.
#pragma once

#include <string>
#include <vector>

#include "target/dataset_definitions.h"

namespace sorvan::target {

struct DatasetStatements {
  std::vector<std::string> select, insert, update, remove;
};

DatasetStatements GenerateStatements(const DatasetDefinition& definition);

// Lines joined with line feeds.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace sorvan::target
