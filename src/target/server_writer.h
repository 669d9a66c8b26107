// ServerWriter: the RowWriter of a real import. Statements are prepared on
// the connection's attachment and executed in its transaction, which commits
// each execution by its own rule (at once, or at the end of the run).
// The Connection must outlive the writer and every statement it prepares.
#pragma once

#include "target/connection.h"
#include "target/row_writer.h"

namespace sorvan::target {

class ServerWriter final : public RowWriter {
 public:
  explicit ServerWriter(Connection& connection) : connection_(connection) {}

  Message DescribeRow(std::string_view table, const std::string& select_sql) override;
  std::unique_ptr<RowStatement> PrepareWrite(std::string_view table, const PositionalSql& sql) override;

 private:
  Connection& connection_;
};

// The two steps every writer on a real attachment shares: the description
// of a SELECT's columns, and a prepared statement with its named parameters.
Message DescribeSelect(Connection& connection, const std::string& select_sql);
struct PreparedWrite {
  StatementHandle statement;
  Message params;
};
PreparedWrite PrepareWithParams(Connection& connection, const PositionalSql& sql);
// One execution of `write` in the connection's transaction, which then
// commits it or keeps it pending by its own rule.
void ExecuteWrite(Connection& connection, PreparedWrite& write);

}  // namespace sorvan::target
