// CheckingWriter: the RowWriter of the check before the purge. It prepares
// on the target every statement the real run will prepare, so a missing
// table or column or a type the setters cannot fill shows here, and then
// writes nothing: each execution only counts the row, after one check.
// For each column the target keeps unique (CheckUnique), a value met twice
// fails the way the target would refuse it, naming both legacy records: the
// file and the records are the row source's (RowWriter::SetRowSource), as
// for every writer.
// The Connection must outlive the writer and its statements.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "target/connection.h"
#include "target/findings.h"
#include "target/row_writer.h"

namespace sorvan::target {

class CheckingWriter final : public RowWriter {
 public:
  explicit CheckingWriter(Connection& connection) : connection_(connection) {}

  Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) override;

  // Checks `column` of `table` for values met twice; `legacy_field` is the
  // legacy field the value comes from, when one does (a key's code). A
  // repeat fails with a LocatedFailure, or, when `droppable`, with a plain
  // failure that a record guard can settle (the product stage drops the
  // record). Call before the table's statement is prepared.
  void CheckUnique(std::string_view table, std::string_view column, std::string_view legacy_field, bool droppable);

  // The repeats found so far whose record was dropped, in the order found:
  // the walks after this one meet the same records.
  const std::vector<RepeatedValue>& DroppedRepeats() const { return dropped_repeats_; }

 private:
  class Statement;
  struct UniqueCheck {
    std::string column;
    std::string legacy_field;
    bool droppable = false;
    std::unordered_map<std::string, uint32_t> seen;  // value as stored -> first record
  };
  struct TableState {
    std::vector<UniqueCheck> checks;
  };
  TableState& StateOf(std::string_view table);

  Connection& connection_;
  std::map<std::string, TableState, std::less<>> tables_;
  std::vector<RepeatedValue> dropped_repeats_;
};

}  // namespace sorvan::target
