/*
 * Prepares each write on the target, then replaces its execution with a row count and, for a table
 * with a declared key, a search among the keys already met. What is remembered per table belongs
 * to the writer, so statements for one table share their keys and counter. CheckUniqueKey has to
 * come before PrepareWrite, because a statement looks for its key parameter once, when it is
 * built.
 */
#include "target/rehearsal_writer.h"

#include "core/failure.h"
#include "target/field.h"
#include "target/server_writer.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// The match is exact, letter case included. With no such parameter, -1 leaves the statement
// counting rows without a key check.
int IndexOf(const Message& params, std::string_view name) {
  for (size_t i = 0; i < params.Count(); ++i) {
    if (params.Item(i).name == name) return static_cast<int>(i);
  }
  return -1;
}

// Leading blanks stay, so "A1  " and "A1" give one key and " A1" another. A text of blanks alone
// becomes the empty key, which is still compared.
std::string KeyText(Message& params, int index) {
  std::string text = Field(params, static_cast<size_t>(index)).StoredText();
  // The target compares texts without their trailing blanks.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

class RehearsalWriter::Statement final : public RowStatement {
 public:
  // The table's key check must be set before its statement is prepared.
  Statement(RehearsalWriter& writer, std::string table, PreparedWrite prepared)
      : writer_(writer),
        table_(std::move(table)),
        prepared_(std::move(prepared)),
        state_(writer.StateOf(table_)),
        rows_(writer.Counter(table_)),
        key_index_(state_.key_column.empty() ? -1 : IndexOf(prepared_.params, state_.key_column)) {}

  Message& Params() override { return prepared_.params; }

  void Execute() override {
    Message& params = prepared_.params;
    // Null keys are counted without being compared, so they never repeat one another.
    if (key_index_ >= 0 && !params.IsNull(static_cast<size_t>(key_index_))) {
      std::string key = KeyText(params, key_index_);
      const uint32_t record = writer_.record_ ? writer_.record_() : 0;
      // An existing entry is left alone, so a key met at records 3, 9 and 12 is traced to 3 both
      // times. The throw skips the count below.
      const auto [it, first] = state_.keys.try_emplace(std::move(key), record);
      if (!first) RefuseRepeatedKey(it->first, it->second, record);
    }
    ++rows_;
  }

 private:
  [[noreturn]] void RefuseRepeatedKey(const std::string& key, uint32_t first, uint32_t again) const {
    const std::string column = table_ + "." + state_.key_column;
    if (state_.droppable) {
      throw Failure("código '" + key + "' repetido (" + column + "); já importado do registro " +
                    std::to_string(first));
    }
    throw LocatedFailure("O código '" + key + "' se repete na coluna " + column +
                         ", que não aceita códigos repetidos.\n" + writer_.origin_ + ", registros " +
                         std::to_string(first) + " e " + std::to_string(again) + ".");
  }

  RehearsalWriter& writer_;
  std::string table_;
  PreparedWrite prepared_;
  // Stays valid while other tables are added, since std::map entries do not move.
  TableState& state_;
  int64_t& rows_;
  int key_index_;  // the checked key among the parameters, -1 for none
};

Message RehearsalWriter::DescribeRow(std::string_view, const std::string& select_sql) {
  return DescribeSelect(connection_, select_sql);
}

std::unique_ptr<RowStatement> RehearsalWriter::PrepareWrite(std::string_view table, const PositionalSql& sql) {
  return std::make_unique<Statement>(*this, std::string(table), PrepareWithParams(connection_, sql));
}

void RehearsalWriter::SetSource(std::function<uint32_t()> record, std::string origin) {
  record_ = std::move(record);
  origin_ = std::move(origin);
}

void RehearsalWriter::CheckUniqueKey(std::string_view table, std::string_view column, bool droppable) {
  TableState& state = StateOf(table);
  state.key_column = std::string(column);
  state.droppable = droppable;
}

// A table met for the first time gets an empty key column, which means no key check.
RehearsalWriter::TableState& RehearsalWriter::StateOf(std::string_view table) {
  const auto it = tables_.find(table);
  if (it != tables_.end()) return it->second;
  return tables_.emplace(std::string(table), TableState{}).first->second;
}

}  // namespace sorvan::target
