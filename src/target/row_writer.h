// RowWriter: where the target datasets and the discount statement send what
// they write. A dataset asks it for the row its SELECT describes and for its
// prepared INSERT; posting binds the row to that statement's parameters and
// calls Execute. The server writer runs every statement on the target; the
// checking writer prepares the same statements but only checks and counts
// the rows; tests put a fake in its place to see a stage's rows without a
// server. Datasets cannot tell which one they write through.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "target/message.h"
#include "target/sql_params.h"

namespace sorvan::target {

class RowStatement {
 public:
  virtual ~RowStatement() = default;
  // The parameters, named, laid out as the target describes them; the
  // caller fills them before each Execute.
  virtual Message& Params() = 0;
  // One execution: one row for a dataset's INSERT, one agreement's discounts
  // for the discount statement.
  virtual void Execute() = 0;
};

// A row the server refused after the statement that posted it had returned
// (a row held back and sent later in a block): its table, its key (CODIGO)
// as stored, the legacy record it came from (0: none), and the refusal: the
// error itself, in the words a row sent by itself is refused with, and its
// text.
struct RefusedRow {
  std::string_view table;
  std::string key;
  uint32_t record = 0;
  std::exception_ptr error;
  std::string reason;
};

// Where the rows being written come from, for every writer: `file` names
// the legacy file (empty: none), `record` gives its current record when a
// row is posted (unset: none). `refused` settles a row refused after the
// fact the way the stage's own record guard would: it returns when the row
// is settled (a product is dropped) or throws the run's failure (the refusal
// itself, rethrown, when there is no record to name). It may be called from
// anywhere; without it a refusal is thrown as it is.
// `refusal_expected` says of a record whether the checks already found the
// server will refuse its row (a product's repeated code): a writer that
// holds rows back sends such a row by itself, so its refusal undoes and
// resends no other row.
struct RowSource {
  std::string file;
  std::function<uint32_t()> record;
  std::function<void(const RefusedRow& row)> refused;
  std::function<bool(uint32_t record)> refusal_expected = nullptr;

  uint32_t Record() const { return record ? record() : 0; }
  bool RefusalExpected(uint32_t at) const { return refusal_expected && refusal_expected(at); }
};

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // The columns of `table` as `select_sql` returns them (types, lengths,
  // nullability); fails when the table or a column does not exist.
  virtual Message DescribeRow(std::string_view table, const std::string& select_sql) = 0;
  // Prepares a statement that writes into `table`; its parameters carry the
  // names of `sql`.
  virtual std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) = 0;
  // Prepares a dataset's INSERT of one row of values; `key` names its key
  // column (a refused row is told by its key). A writer may hold such rows
  // back and send several in one execution (the server writer does while the
  // run asks it for blocks, ServerWriter::Grouping); the rest write each at
  // once.
  virtual std::unique_ptr<RowStatement> PrepareRowInsert(std::string_view table, std::string_view key,
                                                         const PositionalSql& sql) {
    (void)key;
    return PrepareWrite(table, sql);
  }
  // Sends every row held back, settling refusals through the row source.
  // Call at the end of each table, before the rows are counted.
  virtual void Flush() {}
  // Forgets the rows held back without sending them (the run failed).
  virtual void Discard() {}
  // Where the rows written from now on come from.
  void SetRowSource(RowSource source) { source_ = std::move(source); }

  // Rows that went through (written, or found writable) per table.
  int64_t Rows(std::string_view table) const { return Read(rows_, table); }
  // Statements the server executed per table to write them (fewer than the
  // rows when rows travel in blocks; 0 for a writer that only checks).
  int64_t Executions(std::string_view table) const { return Read(executions_, table); }

 protected:
  using Counts = std::map<std::string, int64_t, std::less<>>;
  // The counts of `table`, for a statement to keep and raise (entries of the
  // maps stay where they are).
  int64_t& Counter(std::string_view table) { return At(rows_, table); }
  int64_t& ExecutionCounter(std::string_view table) { return At(executions_, table); }
  const RowSource& Source() const { return source_; }
  // A count of a table in `counts`, read or kept (entries stay where they are).
  static int64_t Read(const Counts& counts, std::string_view table) {
    const auto it = counts.find(table);
    return it == counts.end() ? 0 : it->second;
  }
  static int64_t& At(Counts& counts, std::string_view table) {
    const auto it = counts.find(table);
    return it != counts.end() ? it->second : counts.emplace(std::string(table), 0).first->second;
  }

 private:
  Counts rows_;
  Counts executions_;
  RowSource source_;
};

}  // namespace sorvan::target
