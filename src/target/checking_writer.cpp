/*
 * Stands in for the writing of rows: executing a statement only looks for repeated values and adds
 * to its table's row count. The checks and the values seen are kept per table, so two statements
 * on one table share them. A statement matches the checks to its parameters by name once, when
 * built, and each execution walks both lists side by side; a check added later is not applied by
 * that statement.
 */
#include "target/checking_writer.h"

#include "target/field.h"
#include "target/findings.h"
#include "target/server_writer.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

int IndexOf(const Message& params, std::string_view name) {
  for (size_t i = 0; i < params.Count(); ++i) {
    if (params.Item(i).name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string KeyText(Message& params, int index) { return Field(params, static_cast<size_t>(index)).ComparedText(); }

}  // namespace

class CheckingWriter::Statement final : public RowStatement {
 public:
  // The table's checks must be set before its statement is prepared.
  Statement(CheckingWriter& writer, std::string table, PreparedWrite prepared)
      : writer_(writer),
        table_(std::move(table)),
        prepared_(std::move(prepared)),
        state_(writer.StateOf(table_)),
        rows_(writer.Counter(table_)) {
    for (const UniqueCheck& check : state_.checks) indexes_.push_back(IndexOf(prepared_.params, check.column));
  }

  Message& Params() override { return prepared_.params; }

  void Execute() override {
    Message& params = prepared_.params;
    for (size_t c = 0; c < indexes_.size(); ++c) {
      const int index = indexes_[c];
      // A null is never a repeat, and a column the statement does not set has nothing to compare.
      if (index < 0 || params.IsNull(static_cast<size_t>(index))) continue;
      UniqueCheck& check = state_.checks[c];
      const uint32_t record = writer_.Source().Record();
      // An entry already there is left alone, so the record kept is the first with the value: for
      // a droppable check, records 4, 9 and 12 holding the same value are reported as 4 and 9,
      // then 4 and 12.
      const auto [it, first] = check.seen.try_emplace(KeyText(params, index), record);
      if (!first) RefuseRepeat(check, it->first, it->second, record);
    }
    // Reached only when no check has thrown, so a refused or dropped row is not counted.
    ++rows_;
  }

 private:
  [[noreturn]] void RefuseRepeat(const UniqueCheck& check, const std::string& value, uint32_t first,
                                 uint32_t again) const {
    RepeatedValue repeat{
        table_ + "." + check.column, check.legacy_field, value, writer_.Source().file, first, again, check.droppable};
    if (check.droppable) {
      // Noted before the throw, as the repeat is moved into the exception and must stay listed
      // after a caller has settled it.
      writer_.dropped_repeats_.push_back(repeat);
      throw RepeatDropped(std::move(repeat));
    }
    throw RepeatRefused(std::move(repeat));
  }

  CheckingWriter& writer_;
  std::string table_;
  PreparedWrite prepared_;
  // This reference stays good while other tables are added, because a std::map does not move its
  // elements.
  TableState& state_;
  int64_t& rows_;
  std::vector<int> indexes_;  // each check's column among the parameters, -1 for none
};

Message CheckingWriter::DescribeRow(std::string_view, const std::string& select_sql) {
  return DescribeSelect(connection_, select_sql);
}

std::unique_ptr<RowStatement> CheckingWriter::PrepareWrite(std::string_view table, const PositionalSql& sql) {
  return std::make_unique<Statement>(*this, std::string(table), PrepareWithParams(connection_, sql));
}

void CheckingWriter::CheckUnique(std::string_view table, std::string_view column, std::string_view legacy_field,
                                 bool droppable) {
  StateOf(table).checks.push_back({std::string(column), std::string(legacy_field), droppable, {}});
}

CheckingWriter::TableState& CheckingWriter::StateOf(std::string_view table) {
  const auto it = tables_.find(table);
  if (it != tables_.end()) return it->second;
  return tables_.emplace(std::string(table), TableState{}).first->second;
}

}  // namespace sorvan::target
