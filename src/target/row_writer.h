// RowWriter: where the target datasets and the discount statement send what
// they write. A dataset asks it for the row its SELECT describes and for its
// prepared INSERT; posting binds the row to that statement's parameters and
// calls Execute. The server writer runs every statement on the target; the
// rehearsal writer prepares the same statements but only checks and counts
// the rows; tests put a fake in its place to see a stage's rows without a
// server. Datasets cannot tell which one they write through.
#pragma once

#include <cstdint>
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

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // The columns of `table` as `select_sql` returns them (types, lengths,
  // nullability); fails when the table or a column does not exist.
  virtual Message DescribeRow(std::string_view table, const std::string& select_sql) = 0;
  // Prepares a statement that writes into `table`; its parameters carry the
  // names of `sql`.
  virtual std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) = 0;

  // Executions that went through (written, or found writable) per table.
  int64_t Rows(std::string_view table) const {
    const auto it = rows_.find(table);
    return it == rows_.end() ? 0 : it->second;
  }

 protected:
  // The count of `table`, for a statement to keep and raise per execution
  // (entries of the map stay where they are).
  int64_t& Counter(std::string_view table) {
    const auto it = rows_.find(table);
    return it != rows_.end() ? it->second : rows_.emplace(std::string(table), 0).first->second;
  }

 private:
  std::map<std::string, int64_t, std::less<>> rows_;
};

}  // namespace sorvan::target
