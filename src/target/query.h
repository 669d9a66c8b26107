// Query: a free SQL statement on the target connection whose whole text is
// replaced for each use (the scratch statement of the purge and of the
// generator resynchronisation). Replacing the text closes an open result and
// unprepares; the next ExecSQL or Open prepares the new text. A statement run
// with ExecSQL is treated as a change and committed by the transaction's rule.
// The Connection must outlive the Query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "target/connection.h"
#include "target/message.h"

namespace sorvan::target {

class Query {
 public:
  explicit Query(target::Connection& connection) : connection_(connection) {}

  void SetSQL(std::string text);
  const std::string& SQL() const { return sql_; }
  target::Connection& Connection() const { return connection_; }

  // Prepares the text on the server without running it (a check that the
  // tables and columns it names exist).
  void Prepare();
  void ExecSQL();
  // Runs a SELECT and makes its first row current.
  void Open();
  void Close();
  bool Eof() const { return eof_; }
  // The current row's column by name (alias) as a 32-bit integer; NULL reads as 0.
  int32_t FieldAsInteger(std::string_view name) const;

 private:
  target::Connection& connection_;
  std::string sql_;
  StatementHandle statement_;
  ResultSetHandle cursor_;
  std::optional<Message> row_;
  bool eof_ = true;
};

}  // namespace sorvan::target
