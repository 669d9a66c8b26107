#include "target/dataset_statements.h"

#include <algorithm>

namespace sorvan::target {

DatasetStatements GenerateStatements(const DatasetDefinition& d) {
  const std::string table(d.table);
  const auto& cols = d.columns;
  DatasetStatements s;
  for (size_t i = 0; i < cols.size(); ++i) {
    const std::string col(cols[i]);
    const bool last = i + 1 == cols.size();
    const std::string pk = i == 0 ? " /*PK*/" : "";
    s.select.push_back(i == 0 ? "SELECT " + col : "     , " + col);
    s.insert.push_back("   " + col + (last ? ")" : "," + pk));
  }
  s.select.push_back("FROM " + table);
  s.insert.insert(s.insert.begin(), "INSERT INTO " + table + "(");
  s.insert.push_back("VALUES (");
  // A column the stage never sets is named with a literal NULL: it is
  // stored NULL (a default the table declares does not apply to a named
  // column), and the rows carry only the values a stage gives them.
  for (size_t i = 0; i < cols.size(); ++i) {
    const bool set = std::find(d.set_by_stage.begin(), d.set_by_stage.end(), cols[i]) != d.set_by_stage.end();
    s.insert.push_back("   " + (set ? ":" + std::string(cols[i]) : std::string("NULL")) +
                       (i + 1 == cols.size() ? ")" : ","));
  }
  return s;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace sorvan::target
