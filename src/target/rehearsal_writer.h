// RehearsalWriter: the RowWriter of the check before the purge. It prepares
// on the target every statement the real run will prepare, so a missing
// table or column or a type the setters cannot fill shows here, and then
// writes nothing: each execution only counts the row, after one check.
// For a table whose key column is declared unique, a key met twice fails the
// way the target would refuse it, naming both legacy records.
// The Connection must outlive the writer and its statements.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "target/connection.h"
#include "target/row_writer.h"

namespace sorvan::target {

class RehearsalWriter final : public RowWriter {
 public:
  explicit RehearsalWriter(Connection& connection) : connection_(connection) {}

  Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) override;

  // Where the rows being written come from: `record` gives the current
  // legacy record's number and `origin` names its file and key field, for
  // the duplicate-key message.
  void SetSource(std::function<uint32_t()> record, std::string origin);
  // Checks `column` of `table` for keys met twice. A repeat fails with a
  // LocatedFailure, or, when `droppable`, with a plain failure that a record
  // guard can settle (the product stage drops the record).
  void CheckUniqueKey(std::string_view table, std::string_view column, bool droppable);

 private:
  class Statement;
  struct TableState {
    std::string key_column;
    bool droppable = false;
    std::unordered_map<std::string, uint32_t> keys;  // key as stored -> first record
  };
  TableState& StateOf(std::string_view table);

  Connection& connection_;
  std::map<std::string, TableState, std::less<>> tables_;
  std::function<uint32_t()> record_;
  std::string origin_;
};

}  // namespace sorvan::target
