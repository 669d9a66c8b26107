// RehearsalWriter: the RowWriter of the check before the purge. It prepares
// on the target every statement the real run will prepare, so a missing
// table or column or a type the setters cannot fill shows here, and then
// writes nothing: each execution only counts the row, after two checks.
//  - Keys: for a table whose key column is declared unique, a key met twice
//    fails the way the target would refuse it, naming both records.
//  - Trial rows: the first rows of each table (SetTrialRows) are really
//    inserted in a transaction of their own, after deleting the row with the
//    same key there, and that transaction is rolled back by EndTrials (or
//    the destructor); so a trigger or CHECK constraint that refuses the rows
//    shows before the purge. Nothing of a trial is ever committed.
// The Connection must outlive the writer and its statements.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "target/connection.h"
#include "target/row_writer.h"
#include "target/transaction.h"

namespace sorvan::target {

class RehearsalWriter final : public RowWriter {
 public:
  // Without `trials`, nothing is ever inserted, not even to be undone.
  RehearsalWriter(Connection& connection, bool trials);
  ~RehearsalWriter() override;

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
  // Rows of `table` inserted for real in the trial transaction (default 1).
  void SetTrialRows(std::string_view table, int rows);
  // Trial inserts tried and refused so far for `table`, and the first refusal.
  int TrialsTried(std::string_view table) const;
  int TrialsRefused(std::string_view table) const;
  const std::string& FirstTrialRefusal(std::string_view table) const;
  // Rolls the trial transaction back.
  void EndTrials();
  // After ConnectionLost: forgets the trial transaction without a word to
  // the server, which undoes it.
  void Abandon();

 private:
  class Statement;
  struct TableState {
    std::string key_column;
    bool droppable = false;
    std::unordered_map<std::string, uint32_t> keys;  // key as stored -> first record
    int trial_rows = 1;
    int tried = 0;
    int refused = 0;
    std::string first_refusal;
  };
  TableState& StateOf(std::string_view table);
  const TableState* Find(std::string_view table) const;

  Connection& connection_;
  bool trials_;
  Transaction trial_;
  std::map<std::string, TableState, std::less<>> tables_;
  std::function<uint32_t()> record_;
  std::string origin_;
};

}  // namespace sorvan::target
